"""End-to-end test: the real player under the X server this runs in (xvfb-run), driven through it."""

import argparse
import os
import shutil
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_driver import Player, make_demo_library, remove_folder, temporary_folder  # noqa: E402
from player_tour import Tour  # noqa: E402


def test_library(source, build, library):
    """The demo library with a few more albums, so that the album list is longer than a small screen."""
    if not os.path.isdir(library):
        demo = make_demo_library(source, os.path.join(build, "demo"))
        staging = library + ".part"
        remove_folder(staging)
        shutil.copytree(demo, staging)
        albums = sorted(d for d in os.listdir(demo) if d != "Archive" and os.path.isdir(os.path.join(demo, d)))
        for k in range(6):
            shutil.copytree(os.path.join(demo, albums[0]), os.path.join(staging, "Zz Extra %d" % k))
        os.rename(staging, library)
    return library


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--screen", default="240x320")
    parser.add_argument("--shots", help="save the named screenshots here")
    parser.add_argument("--library", help="where the test library is built (default BUILD/e2e-library)")
    args = parser.parse_args()
    work = temporary_folder()
    player = None
    try:
        # Opened on one album, whose Back leads to the library's album list.
        library = test_library(args.source, args.build, args.library or os.path.join(args.build, "e2e-library"))
        first = sorted(d for d in os.listdir(library) if d.startswith("Harbour"))[0]
        player = Player(args.build, os.path.join(library, first), args.screen, work)
        Tour(player, args.shots).run()
        print("end-to-end tour at %s: passed" % args.screen)
        return 0
    except Exception:
        traceback.print_exc()
        log = os.path.join(work, "player.log")
        if os.path.exists(log):
            print("--- player log ---\n" + open(log).read())
        return 1
    finally:
        if player is not None:
            player.stop()
        remove_folder(work)


if __name__ == "__main__":
    sys.exit(main())
