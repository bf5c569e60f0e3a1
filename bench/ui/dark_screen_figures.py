"""What the player costs with its screen dark while it plays, against zeplo-cli play on the same file:
CPU (all threads) and wake-ups a second (context switches of all threads) over a measured period, and
the frames the player composed meanwhile. Both are measured over the same period, so that the load of a
shared machine weighs on both alike; --threads breaks the wake-ups down by thread. Under the X server
this runs in (xvfb-run), which has no DPMS to switch the display off: the player is hidden with F4
instead, which stops its frames the same way (no frame is composed or presented and the frame timer is
off until it shows again).
    xvfb-run -a -s "-screen 0 720x800x24" python3 bench/ui/dark_screen_figures.py --build build [--seconds 60]
        [--runs 3] [--threads]"""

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


def thread_figures(pid):
    """Each of the process's threads so far, by thread id: (name, context switches, CPU seconds)."""
    threads = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            count, name = 0, "?"
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith("Name:"):
                        name = line.split(None, 1)[1].strip()
                    elif line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        count += int(line.split()[1])
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            threads[int(tid)] = (name, count, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK"))
        except OSError:
            pass  # a thread that ended meanwhile
    return threads


def switches(pid):
    """Context switches of all the process's threads so far: each is a wake-up or a preemption."""
    return sum(count for _, count, _ in thread_figures(pid).values())


def make_track(path, seconds, work):
    """A 128 kbit/s MP3 of a sweeping tone, seconds long."""
    wav = os.path.join(work, "track.wav")
    subprocess.run(["sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(int(seconds)),
                    "sine", "220-1760", "vol", "0.5"], check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", "--cbr", wav, path], check=True)
    os.remove(wav)


class Measured:
    """CPU and wake-ups of one process from now on, taken again by done()."""

    def __init__(self, pid):
        self.pid = pid
        self.cpu, self.threads, self.start = cpu_seconds(pid), thread_figures(pid), time.time()

    def done(self):
        self.seconds = time.time() - self.start
        self.cpu = 100.0 * (cpu_seconds(self.pid) - self.cpu) / self.seconds
        self.by_thread = []
        for tid, (name, count, cpu) in thread_figures(self.pid).items():
            _, count_before, cpu_before = self.threads.get(tid, (name, 0, 0.0))
            self.by_thread.append((tid, name, (count - count_before) / self.seconds,
                                   100.0 * (cpu - cpu_before) / self.seconds))
        self.by_thread.sort(key=lambda t: -t[2])
        self.wakes = sum(rate for _, _, rate, _ in self.by_thread)

    def report_threads(self, what):
        print("  %s by thread (id, name, wake-ups/s, CPU %% of one core):" % what)
        for tid, name, rate, cpu in self.by_thread:
            if rate >= 0.05 or cpu > 0:
                print("    %7d %-16s %6.1f %6.2f" % (tid, name, rate, cpu))


def measure_once(args, mp3, album, work, run):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    with open(os.path.join(work, "cli.log"), "w") as log:
        cli = subprocess.Popen([os.path.join(args.build, "zeplo-cli"), "play", mp3], env=env,
                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        # A fresh home each run: a kept one would resume the track where the last run left it.
        player = Player(args.build, album, args.screen, os.path.join(work, "player%d" % run))
        try:
            state, _ = player.wait_for(lambda s: s["view"] == 1 and s["list_rows_drawn"] == 1, "the file list")
            s = state["scale"]
            player.tap(int(state["layout_width"] / 3 * s), int((50 + state["track_row_height"] / s / 2) * s))
            player.wait_for(lambda st: st["view"] == 2 and st["track_loaded"] == 1, "now playing")
            time.sleep(2)  # past the slide and the first fades
            player.key("F4")  # hidden: the frames stop as with the display off
            before, _ = player.capture()
            time.sleep(1)
            hidden, alone = Measured(player.process.pid), Measured(cli.pid)
            time.sleep(args.seconds)
            hidden.done()
            alone.done()
            after, _ = player.capture()
            frames = after["frames"] - before["frames"]
        finally:
            player.stop()
            cli.terminate()
            cli.wait()
    print("player, hidden: CPU %.2f %% of one core, %.1f wake-ups a second, %d frames composed" %
          (hidden.cpu, hidden.wakes, frames))
    print("zeplo-cli play: CPU %.2f %% of one core, %.1f wake-ups a second" % (alone.cpu, alone.wakes))
    print("player / cli: CPU %.2f, wake-ups %.2f" %
          (hidden.cpu / max(alone.cpu, 1e-9), hidden.wakes / max(alone.wakes, 1e-9)))
    if args.threads:
        hidden.report_threads("player")
        alone.report_threads("zeplo-cli")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--screen", default="480x640")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--threads", action="store_true", help="wake-ups by thread")
    args = parser.parse_args()
    work = temporary_folder()
    try:
        album = os.path.join(work, "Album")
        os.makedirs(album)
        mp3 = os.path.join(album, "Long.mp3")
        make_track(mp3, args.seconds + 30, work)
        print("screen %s, %.0f s, both at once, playing a 128 kbit/s MP3" % (args.screen, args.seconds))
        for run in range(args.runs):
            print("run %d" % (run + 1))
            measure_once(args, mp3, album, work, run)
        return 0
    finally:
        remove_folder(work)


if __name__ == "__main__":
    sys.exit(main())
