"""End-to-end test of call handling on the real player, driven through the simulated phone line as a
script would drive it with zeplo-post: a call while playing pauses at once and the music resumes
some 3 s after hanging up; a call while paused stays paused; a data call changes nothing."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bad_input import ALBUMS, TRACKS, BadInput  # noqa: E402
from player_driver import run_scenario  # noqa: E402
from player_tour import FILE_LIST, NOW_PLAYING  # noqa: E402

SIMULATED_CALL = 0x8F11
OFFERED, DIALLING, ENDED = 1, 2, 3
VOICE, DATA = 1, 0
WM_COMMAND, TOGGLE_PAUSE = 0x0111, 101
WM_CLOSE = 0x0010


def make_library(source, root):
    # One short track three times over, so that playback goes on through the whole test.
    for album in ALBUMS:
        os.makedirs(os.path.join(root, album))
        for name, _ in TRACKS:
            shutil.copyfile(os.path.join(source, "tests/fixtures/mp3/tagged.mp3"), os.path.join(root, album, name))


def calls(player, scenario):
    p = player
    p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] == 3 and scenario.settled(s), "the file list")
    p.tap(*scenario.file_row(0))
    p.wait_for(lambda s: s["view"] == NOW_PLAYING and s["track_loaded"] == 1 and s["paused"] == 0, "playing")

    p.post(SIMULATED_CALL, OFFERED, VOICE)
    p.wait_for(lambda s: s["paused"] == 1, "the pause for an incoming call", timeout=3)
    p.post(SIMULATED_CALL, ENDED, VOICE)
    hung_up = time.time()
    scenario.check(p.capture()[0]["paused"] == 1, "resumed at once instead of after 3 s")
    p.wait_for(lambda s: s["paused"] == 0, "the resume after the call", timeout=10)
    scenario.check(time.time() - hung_up > 2.0, "resumed too early")

    p.post(WM_COMMAND, TOGGLE_PAUSE)
    p.wait_for(lambda s: s["paused"] == 1, "paused by hand")
    p.post(SIMULATED_CALL, OFFERED, VOICE)
    p.post(SIMULATED_CALL, ENDED, VOICE)
    time.sleep(4)
    scenario.check(p.capture()[0]["paused"] == 1, "a call while paused resumed the music")
    p.post(WM_COMMAND, TOGGLE_PAUSE)
    p.wait_for(lambda s: s["paused"] == 0, "playing again")

    # A data call leaves the music alone; its end starts the line again, which still hears calls.
    p.post(SIMULATED_CALL, DIALLING, DATA)
    p.post(SIMULATED_CALL, ENDED, DATA)
    time.sleep(0.5)
    scenario.check(p.capture()[0]["paused"] == 0, "a data call paused the music")
    p.post(SIMULATED_CALL, DIALLING, VOICE)
    p.wait_for(lambda s: s["paused"] == 1, "the pause for an outgoing call after the line restarted", timeout=3)
    p.post(SIMULATED_CALL, ENDED, VOICE)
    p.wait_for(lambda s: s["paused"] == 0, "the resume after the outgoing call", timeout=10)

    # Only that it ends: under the address sanitizer a quit during playback reports a leak in the sound
    # output, which is not what this test is about.
    p.post(WM_CLOSE)
    p.wait_exit()


def calls_scenario(args, work, start_player):
    root = os.path.join(work, "library")
    make_library(args.source, root)
    # No system bus: the player uses the simulated line whatever this machine has.
    os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
    player = start_player(os.path.join(root, "Album B"), os.path.join(work, "player"))
    calls(player, BadInput(player, root))


def main():
    return run_scenario("calls", calls_scenario)

if __name__ == "__main__":
    sys.exit(main())
