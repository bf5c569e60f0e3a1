"""End-to-end test: the real player under the X server this runs in (xvfb-run), driven through it."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_driver import make_demo_library, remove_folder, run_scenario  # noqa: E402
from player_tour import Tour  # noqa: E402
from lossless_albums import make_lossless_albums, play_lossless_albums  # noqa: E402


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


def plain_library(source, build, library):
    """The demo library as it is, for the pictures: the one a person trying the player sees."""
    if not os.path.isdir(library):
        shutil.copytree(make_demo_library(source, os.path.join(build, "demo")), library)
    return library


def tour(args, work, start_player):
    # Opened on one album, whose Back leads to the library's album list.
    if args.shots is not None:
        library = plain_library(args.source, args.build, args.library or os.path.join(work, "Music"))
    else:
        library = test_library(args.source, args.build, args.library or os.path.join(args.build, "e2e-library"))
    first = sorted(d for d in os.listdir(library) if d.startswith("Harbour"))[0]
    Tour(start_player(os.path.join(library, first), work), args.shots).run()
    if args.shots is None:
        lossless = make_lossless_albums(os.path.join(work, "Lossless"))
        play_lossless_albums(start_player(lossless, os.path.join(work, "lossless-player")))


def tour_arguments(parser):
    parser.add_argument("--shots", help="save the named screenshots here")
    parser.add_argument("--library", help="where the test library is built (default BUILD/e2e-library)")


def main():
    return run_scenario("end-to-end tour", tour, tour_arguments)

if __name__ == "__main__":
    sys.exit(main())
