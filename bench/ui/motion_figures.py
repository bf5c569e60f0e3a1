"""The player's CPU while nothing moves, while it plays with the now-playing screen shown, and while a
list is flung, with the frames it composed and what a frame cost it (its own counters: composing and
presenting, caches as they are in the running player). Under the X server this runs in (xvfb-run).
    xvfb-run -a -s "-screen 0 720x800x24" python3 bench/ui/motion_figures.py --build build [--screen 480x640]"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/e2e"))
from dark_screen_figures import cpu_seconds, make_track, switches  # noqa: E402
from player_driver import Player, remove_folder, temporary_folder  # noqa: E402


class Period:
    """CPU, wake-ups and the player's frames over a stretch of time."""

    def __init__(self, player):
        self.player = player

    def __enter__(self):
        self.state, _ = self.player.capture()
        self.cpu, self.woken, self.start = cpu_seconds(self.player.process.pid), switches(self.player.process.pid), time.time()
        return self

    def __exit__(self, *_):
        pid = self.player.process.pid
        self.seconds = time.time() - self.start
        self.cpu = 100.0 * (cpu_seconds(pid) - self.cpu) / self.seconds
        self.woken = (switches(pid) - self.woken) / self.seconds
        after, _ = self.player.capture()
        self.frames = after["frames"] - self.state["frames"]
        spent = after["frame_us"] - self.state["frame_us"]
        self.frame_us = spent / self.frames if self.frames else 0.0

    def report(self, what):
        print("%-34s CPU %5.2f %% of one core, %6.1f wake-ups/s, %4d frames (%5.1f a second, %4.0f us each)" %
              (what, self.cpu, self.woken, self.frames, self.frames / self.seconds, self.frame_us))


def fling(player, x, y, s, upwards):
    command = ["xdotool", "mousemove", "--window", player.window, str(x), str(y), "mousedown", "1"]
    for i in range(1, 7):
        command += ["sleep", "0.016", "mousemove", "--window", player.window, str(x),
                    str(y + (-25 if upwards else 25) * i * s)]
    subprocess.run(command + ["mouseup", "1"], env=player.env, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--screen", default="480x640")
    parser.add_argument("--idle", type=float, default=30)
    parser.add_argument("--playing", type=float, default=30)
    parser.add_argument("--fling", type=float, default=5)
    args = parser.parse_args()
    work = temporary_folder()
    album = os.path.join(work, "Album")
    os.makedirs(album)
    make_track(os.path.join(album, "000 Long.mp3"), args.playing + 30, work)
    for k in range(1, 120):  # a list long enough to fling
        open(os.path.join(album, "Track %03d.mp3" % k), "wb").close()
    player = Player(args.build, album, args.screen, os.path.join(work, "player"))
    try:
        state, _ = player.wait_for(lambda st: st["view"] == 1 and st["list_rows_drawn"] == 1 and
                                   st["version_x"] <= -st["half_width"], "the list at rest", timeout=40)
        s, width = state["scale"], state["layout_width"]
        print("screen %s" % args.screen)
        with Period(player) as idle:
            time.sleep(args.idle)
        idle.report("idle on the file list, %.0f s" % args.idle)

        with Period(player) as flung:
            end = time.time() + args.fling
            upwards = True
            while time.time() < end:
                fling(player, width // 2 * s, (250 if upwards else 80) * s, s, upwards)
                time.sleep(0.6)
                upwards = not upwards
        flung.report("flinging the list, %.0f s" % args.fling)

        player.wait_for(lambda st: st["moving"] == 0, "the list at rest")
        state, _ = player.capture()
        row = state["scroll"] + 50 + state["track_row_height"] // s // 2
        if state["scroll"] != 0:  # back to the top, where the track that plays is
            for _ in range(40):
                player.key("Up")
            player.wait_for(lambda st: st["scroll"] == 0 and st["moving"] == 0, "the list's top")
            row = 50 + state["track_row_height"] // s // 2
        player.tap(width // 3 * s, row * s)
        player.wait_for(lambda st: st["view"] == 2 and st["track_loaded"] == 1, "now playing")
        time.sleep(2)  # past the slide and the first fades
        with Period(player) as playing:
            time.sleep(args.playing)
        playing.report("playing, now playing shown, %.0f s" % args.playing)
        return 0
    finally:
        player.stop()
        remove_folder(work)


if __name__ == "__main__":
    sys.exit(main())
