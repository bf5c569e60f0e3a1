"""What the player costs with its screen dark while it plays, against zeplo-cli play on the same file:
CPU (all threads) and wake-ups a second (context switches of all threads) over a measured period, and
the frames the player composed meanwhile. Under the X server this runs in (xvfb-run), which has no
DPMS to switch the display off: the player is hidden with F4 instead, which stops its frames the same
way (no frame is composed or presented and the frame timer is off until it shows again).
    xvfb-run -a -s "-screen 0 720x800x24" python3 bench/ui/dark_screen_figures.py --build build [--seconds 60]"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/e2e"))
from player_driver import Player, remove_folder, temporary_folder  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def switches(pid):
    """Context switches of all the process's threads so far: each is a wake-up or a preemption."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def make_track(path, seconds, work):
    """A 128 kbit/s MP3 of a sweeping tone, seconds long."""
    wav = os.path.join(work, "track.wav")
    subprocess.run(["sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(int(seconds)),
                    "sine", "220-1760", "vol", "0.5"], check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", "--cbr", wav, path], check=True)
    os.remove(wav)


def measure(pid, seconds):
    cpu, woken, start = cpu_seconds(pid), switches(pid), time.time()
    time.sleep(seconds)
    elapsed = time.time() - start
    return 100.0 * (cpu_seconds(pid) - cpu) / elapsed, (switches(pid) - woken) / elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--screen", default="480x640")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    work = temporary_folder()
    try:
        album = os.path.join(work, "Album")
        os.makedirs(album)
        mp3 = os.path.join(album, "Long.mp3")
        make_track(mp3, args.seconds + 30, work)

        player = Player(args.build, album, args.screen, os.path.join(work, "player"))
        try:
            state, _ = player.wait_for(lambda s: s["view"] == 1 and s["list_rows_drawn"] == 1, "the file list")
            s = state["scale"]
            player.tap(int(state["layout_width"] / 3 * s), int((50 + state["track_row_height"] / s / 2) * s))
            player.wait_for(lambda st: st["view"] == 2 and st["track_loaded"] == 1, "now playing")
            time.sleep(2)  # past the slide and the first fades
            player.key("F4")  # hidden: the frames stop as with the display off
            before, _ = player.capture()
            time.sleep(1)
            cpu, wakes = measure(player.process.pid, args.seconds)
            after, _ = player.capture()
            frames = after["frames"] - before["frames"]
        finally:
            player.stop()

        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        with open(os.path.join(work, "cli.log"), "w") as log:
            cli = subprocess.Popen([os.path.join(args.build, "zeplo-cli"), "play", mp3], env=env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
            try:
                time.sleep(3)
                cli_cpu, cli_wakes = measure(cli.pid, args.seconds)
            finally:
                cli.terminate()
                cli.wait()

        print("screen %s, %.0f s each, playing a 128 kbit/s MP3" % (args.screen, args.seconds))
        print("player, hidden: CPU %.2f %% of one core, %.1f wake-ups a second, %d frames composed" %
              (cpu, wakes, frames))
        print("zeplo-cli play: CPU %.2f %% of one core, %.1f wake-ups a second" % (cli_cpu, cli_wakes))
        print("player / cli: CPU %.2f, wake-ups %.2f" % (cpu / max(cli_cpu, 1e-9), wakes / max(cli_wakes, 1e-9)))
        return 0
    finally:
        remove_folder(work)


if __name__ == "__main__":
    sys.exit(main())
