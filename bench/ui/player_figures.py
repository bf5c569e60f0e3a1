"""The whole player's figures while it plays with the now-playing screen shown: resident memory,
thread count, and CPU over a measured period, under the X server this runs in (xvfb-run).
    xvfb-run -a -s "-screen 0 720x800x24" python3 bench/ui/player_figures.py --build build [--seconds 60]"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/e2e"))
from player_driver import Player, make_demo_library, remove_folder, temporary_folder  # noqa: E402


def status(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.strip()
    return values


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
    parser.add_argument("--screen", default="480x640")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    demo = make_demo_library(args.source, os.path.join(args.build, "demo"))
    album = sorted(d for d in os.listdir(demo) if d.startswith("Harbour"))[0]
    work = temporary_folder()
    player = Player(args.build, os.path.join(demo, album), args.screen, work)
    try:
        state, _ = player.wait_for(lambda s: s["view"] == 1 and s["list_rows_drawn"] == 1, "the file list")
        s = state["scale"]
        player.tap(int(state["layout_width"] / 3 * s), int((50 + state["track_row_height"] / s / 2) * s))
        player.wait_for(lambda st: st["view"] == 2 and st["track_loaded"] == 1, "now playing")
        time.sleep(2)  # past the slide and the first fades
        pid = player.process.pid
        before, start = cpu_seconds(pid), time.time()
        time.sleep(args.seconds)
        used, elapsed = cpu_seconds(pid) - before, time.time() - start
        info = status(pid)
        state, _ = player.capture()
        print("screen %s, now playing %s" % (args.screen, os.path.basename(state["current"])))
        print("resident memory: %s (peak %s)" % (info["VmRSS"], info["VmHWM"]))
        print("threads: %s" % info["Threads"])
        print("CPU: %.2f %% of one core over %.0f s" % (100.0 * used / elapsed, elapsed))
        return 0
    finally:
        player.stop()
        remove_folder(work)


if __name__ == "__main__":
    sys.exit(main())
