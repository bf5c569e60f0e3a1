#!/usr/bin/env bash
# The screenshots of docs/screens/, taken by the end-to-end tour (on the plain demo library) and the
# format albums' tour from the real player at each screen size under a private X server: each is the
# window as the X server shows it, but for the card turn's middle frame, which the player captures as
# it presents it.
#   tests/e2e/take_screenshots.sh [BUILD]    BUILD: the build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
# The plain demo library, on a short path, since the file list's title shows it; made afresh in a
# folder of its own.
work=${TMPDIR:-/tmp}/zeplo-screens
rm -rf "$work"
library=$work/Music
for size in 240x320 320x320 480x640; do
  out=docs/screens/$size
  mkdir -p "$out"
  xvfb-run -a -s "-screen 0 720x800x24" \
    python3 tests/e2e/end_to_end.py --source . --build "$build" --screen "$size" --shots "$out" \
    --library "$library"
  # The pictures inside tracks, one of each kind, from their own albums.
  xvfb-run -a -s "-screen 0 720x800x24" \
    python3 tests/e2e/format_albums.py --source . --build "$build" --screen "$size" --shots "$out"
done
