#!/usr/bin/env bash
# The screenshots of docs/screens/, taken by the end-to-end tour and the format albums' tour from the
# real player at each screen size under a private X server.
#   tests/e2e/take_screenshots.sh [BUILD]    BUILD: the build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
# A short path, since the file list's title shows it.
library=${TMPDIR:-/tmp}/Music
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
