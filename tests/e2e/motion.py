"""Motion as a person sees it, recorded at 60 frames a second under the X server this runs in
(xvfb-run): the card turn, a fling of a long list, and a tap on a list still moving, which only stops it."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_driver import DriverError, make_demo_library, run_scenario  # noqa: E402
from screen_recording import Recording, moving_rate  # noqa: E402

FILE_LIST, NOW_PLAYING = 1, 2


def long_album(source, build, folder):
    """One track that plays, then 119 files that only make the list long."""
    demo = make_demo_library(source, os.path.join(build, "demo"))
    album = os.path.join(demo, sorted(d for d in os.listdir(demo) if d.startswith("Harbour"))[0])
    os.makedirs(folder)
    shutil.copyfile(os.path.join(album, sorted(f for f in os.listdir(album) if f.endswith(".mp3"))[0]),
                    os.path.join(folder, "000 Night Ferry.mp3"))
    for k in range(1, 120):
        open(os.path.join(folder, "Track %03d.mp3" % k), "wb").close()
    return folder


def check(condition, what):
    if not condition:
        raise DriverError(what)


def fling(player, x, y, s, then_tap_after=None):
    """An upward drag of 150 units in 6 moves a refresh apart, let go while moving; optionally a tap at
    (x, y) so many seconds after the release, held 120 ms. One xdotool, so the events keep their pace."""
    w = player.window
    command = ["xdotool", "mousemove", "--window", w, str(x), str(y), "mousedown", "1"]
    for i in range(1, 7):
        command += ["sleep", "0.016", "mousemove", "--window", w, str(x), str(y - 25 * i * s)]
    command += ["mouseup", "1"]
    if then_tap_after is not None:
        command += ["sleep", str(then_tap_after), "mousemove", "--window", w, str(x), str(y), "mousedown", "1",
                    "sleep", "0.12", "mouseup", "1"]
    subprocess.run(command, env=player.env, check=True)


def best_of(attempts, measure, good):
    """Up to `attempts` measurements until one is good: a machine busy with other work can hold up a
    frame now and then, while a player that does not pace its frames fails every time."""
    results = []
    for _ in range(attempts):
        results.append(measure())
        if good(results[-1]):
            break
    return results


def scenario(args, work, start_player):
    p = start_player(long_album(args.source, args.build, os.path.join(work, "Long album")), os.path.join(work, "p"))
    state, _ = p.wait_for(lambda st: st["view"] == FILE_LIST and st["list_rows_drawn"] == 1 and
                          st["toolbar_opacity"] == 25, "the file list")
    s, width, height = state["scale"], state["layout_width"], state["layout_height"]

    # The card turn: 18 frames, one a refresh, so that a 60 fps recording sees most of them.
    p.tap(width // 3 * s, (50 + state["track_row_height"] // s // 2) * s)
    p.wait_for(lambda st: st["view"] == NOW_PLAYING and st["track_loaded"] == 1, "now playing")
    p.wait_for(lambda st: st["moving"] == 0 and st["info_overlay_opacity"] == 0, "the screen at rest")

    def turn():
        shown = p.capture()[0]["track_list_shown"]
        with Recording(p, (0, 60 * s, width * s, (height - 60) * s), os.path.join(work, "turn.raw")) as rec:
            p.tap((width - 20) * s, 25 * s)
            rec.wait_until_still()
        p.wait_for(lambda st: st["track_list_shown"] != shown, "the other side")
        return len(rec.changes())

    turns = best_of(3, turn, lambda frames: frames >= 12)
    print("card turn: %s distinct frames" % turns)
    check(turns[-1] >= 12, "the card turn showed %d distinct frames" % turns[-1])

    # Back to the list.
    if p.capture()[0]["track_list_shown"] == 1:
        p.tap((width - 20) * s, 25 * s)
        p.wait_for(lambda st: st["track_list_shown"] == 0, "the cover")
    p.tap(20 * s, 25 * s)
    state, _ = p.wait_for(lambda st: st["view"] == FILE_LIST and st["moving"] == 0, "the file list again")
    row = state["track_row_height"] // s

    # A fling upwards: a new frame every refresh while the list moves faster than a unit a frame. The
    # list is long enough for four flings without reaching its end.
    rows = (20 * s, (state["bottom_bar_top"] - 10) * s)
    x = width // 2 * s

    def flung():
        before = p.capture()[0]["scroll"]
        with Recording(p, (0, rows[0], width * s, rows[1]), os.path.join(work, "fling.raw")) as rec:
            fling(p, x, 250 * s, s)
            rec.wait_until_still()
        rate, span = moving_rate(rec.changes(), rec.shifts(), s)
        after, _ = p.wait_for(lambda st: st["moving"] == 0, "the fling to rest")
        return rate, span, abs(after["scroll"] - before), after["scroll"]

    flings = best_of(3, flung, lambda f: f[0] >= 50)
    rate, span, travel, rest = flings[-1]
    print("fling: %s (distinct frames a second, frames, units)" % [f[:3] for f in flings])
    check(span >= 20, "the fling moved for %d frames only" % span)
    check(rate >= 50, "the fling showed %.1f distinct frames a second" % rate)
    check(travel > 300, "the fling went %d units" % travel)
    check(rest % row == 0, "the fling rested between rows")

    # A fling upwards caught 100 ms after the release by a tap on a row: the list stops at once, from a
    # fast move to none within a frame (a fling slows by a quarter a step), settles at most half a row,
    # and nothing starts. The last such stop in the recording is the tap's; one before it would be a
    # frame the busy machine held up.
    with Recording(p, (0, rows[0], width * s, rows[1]), os.path.join(work, "caught.raw")) as caught:
        fling(p, x, 250 * s, s, then_tap_after=0.1)
        caught.wait_until_still()
    moves = caught.shifts()
    stops = [i for i in range(1, len(moves) - 1)
             if abs(moves[i - 1]) >= 8 * s and all(abs(m) <= s for m in moves[i:i + 2])]
    check(stops, "the list was not stopped while it moved fast: %s" % moves)
    after = sum(abs(m) for m in moves[stops[-1]:])
    print("caught fling: stopped from %d pixels a frame, %d pixels after" % (abs(moves[stops[-1] - 1]), after))
    check(after <= 14 * s, "the caught list went on %d pixels" % after)
    state, _ = p.wait_for(lambda st: st["moving"] == 0 and st["dragging"] == 0, "the caught list to rest")
    check(state["view"] == FILE_LIST, "the tap on the moving list opened a row")
    check(state["current"].endswith("000 Night Ferry.mp3"), "another track was started: " + state["current"])


def main():
    return run_scenario("motion", scenario)


if __name__ == "__main__":
    sys.exit(main())
