"""A flood of show requests on the player's message socket, as another program of the same user could
send (three times 200 000 datagrams of 0x8FF0): the player answers its captures and a key all along,
and keeps no memory for the flood once it is over."""

import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_driver import DriverError, make_demo_library, run_scenario  # noqa: E402

SHOW_REQUEST = 0x8FF0
FILE_LIST = 1


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def flood(path, rounds, count, sent):
    datagram = struct.pack("<IQq", SHOW_REQUEST, 0, 0)
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as s:
        s.connect(path)
        for _ in range(rounds):
            for _ in range(count):
                s.send(datagram)  # blocks while the player's socket is full
                sent[0] += 1


def scenario(args, work, start_player):
    # Built with the address sanitizer, freed memory is held back to catch a late use of it, which
    # would read as memory the flood kept: the player here reuses it at once.
    options = os.environ.get("ASAN_OPTIONS", "")
    os.environ["ASAN_OPTIONS"] = (options + ":" if options else "") + \
        "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
    demo = make_demo_library(args.source, os.path.join(args.build, "demo"))
    album = os.path.join(demo, sorted(d for d in os.listdir(demo) if d.startswith("Harbour"))[0])
    p = start_player(album, os.path.join(work, "p"))
    p.wait_for(lambda st: st["view"] == FILE_LIST and st["list_rows_drawn"] == 1, "the file list")
    before = resident_kb(p.process.pid)

    sent = [0]
    flooder = threading.Thread(target=flood, args=(os.path.join(p.env["XDG_RUNTIME_DIR"], "zeplo", "Zeplo"),
                                                   3, 200000, sent))
    flooder.start()
    slowest = 0.0
    answers = 0
    try:
        while flooder.is_alive() or answers < 3:
            asked = time.time()
            p.capture(timeout=30)
            slowest = max(slowest, time.time() - asked)
            answers += 1
            time.sleep(0.1)
    finally:
        flooder.join()
    print("flood of %d show requests: %d captures answered, the slowest in %.0f ms" %
          (sent[0], answers, slowest * 1000))
    # Without folding, the flood kept the interface busy for about 20 s.
    if slowest > 2.0:
        raise DriverError("a capture waited %.1f s behind the flood" % slowest)

    # A key still moves through the queue at once (Down scrolls the file list when it has room to).
    state, _ = p.capture()
    if state["files"] > 0:
        p.key("Down")
        p.wait_for(lambda st: st["frames"] > state["frames"], "the frame after the key", timeout=2)
    grown = resident_kb(p.process.pid) - before
    print("resident memory grew by %d kB" % grown)
    if grown > 4096:
        raise DriverError("the flood left %d kB behind" % grown)


def main():
    return run_scenario("message flood", scenario)


if __name__ == "__main__":
    sys.exit(main())
