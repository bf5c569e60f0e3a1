#!/usr/bin/env bash
# CPU (user + system, all threads) of a whole decode through the engine (zeplo-cli decode into
# /dev/null) against a bare decoder loop that converts the samples and discards them: libmad for
# MP3, Tremor's ov_read for Ogg Vorbis. Both files are five minutes of stereo at 44.1 kHz, made with
# sox and lame in a temporary folder. Prints the median and fastest of RUNS interleaved rounds and the
# median of each round's own ratio.
#   bench/engine/engine-cpu-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-11}
cd "$(dirname "$0")/../.."
source bench/timing.sh
cmake --build "$build" --target zeplo-cli mad-decode-loop tremor-decode-loop >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -D -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 300 sine 220-1760 sine 330 vol 0.5 tremolo 3 40
lame --quiet -b 128 --cbr "$work/long.wav" "$work/long.mp3"
sox -D "$work/long.wav" -C 3 "$work/long.ogg"

compare_decode "MP3:" "$work/long.mp3" "$build/bench/mad-decode-loop" -
compare_decode "Ogg:" "$work/long.ogg" "$build/bench/tremor-decode-loop" -
