#!/usr/bin/env bash
# Whole-process time of an MP3 decode through the engine (zeplo-cli decode) against a plain libmad
# loop over the same file with the same rounding, both writing a 16-bit WAV file, and mpg123's time
# for the same file. The file (five minutes of stereo at 44.1 kHz, 128 kbit/s) is made with sox and
# lame in a temporary folder, without LAME's tag: the engine then plays every frame as the plain loop
# decodes it (with the tag it would leave out the tag's frame, the encoder delay and the padding).
#   bench/engine/engine-decode-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-11}
cd "$(dirname "$0")/../.."
source bench/timing.sh
cmake --build "$build" --target zeplo-cli mad-decode-loop >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -D -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 300 sine 220-1760 sine 330 vol 0.5 tremolo 3 40
lame --quiet -b 128 --cbr -t "$work/long.wav" "$work/long.mp3"

engine=()
plain=()
mpg=()
for ((i = 0; i < runs; i++)); do # interleaved, so drifts of the machine hit all alike
  engine+=("$(seconds "$build/zeplo-cli" decode "$work/long.mp3" "$work/engine.wav")")
  plain+=("$(seconds "$build/bench/mad-decode-loop" "$work/long.mp3" "$work/plain.wav")")
  if command -v mpg123 >/dev/null; then
    mpg+=("$(seconds mpg123 -q -w "$work/mpg123.wav" "$work/long.mp3")")
  fi
done
cmp -s <(tail -c +45 "$work/engine.wav") <(tail -c +45 "$work/plain.wav") ||
  echo "warning: the engine and the plain loop differ" >&2

em=$(median "${engine[@]}")
pm=$(median "${plain[@]}")
ef=$(fastest "${engine[@]}")
pf=$(fastest "${plain[@]}")
printf '                           median   fastest\n'
printf 'engine (zeplo-cli decode): %.3f s  %.3f s\n' "$em" "$ef"
printf 'plain libmad loop:         %.3f s  %.3f s\n' "$pm" "$pf"
if ((${#mpg[@]})); then
  printf 'mpg123 -q -w:              %.3f s  %.3f s\n' "$(median "${mpg[@]}")" "$(fastest "${mpg[@]}")"
else
  printf 'mpg123 -q -w:              not installed\n'
fi
printf 'engine / plain:            %.3f    %.3f\n' "$(ratio "$em" "$pm")" "$(ratio "$ef" "$pf")"
