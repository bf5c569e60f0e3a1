#!/usr/bin/env bash
# Whole-process time of an Ogg Vorbis decode through the engine (zeplo-cli decode) against a plain
# Tremor ov_read loop over the same file, both writing a 16-bit WAV file. The file (four minutes of
# stereo at 44.1 kHz) is made with sox in a temporary folder.
#   bench/formats/ogg-decode-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-11}
cd "$(dirname "$0")/../.."
source bench/timing.sh
cmake --build "$build" --target zeplo-cli tremor-decode-loop >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -D -n -r 44100 -c 2 -C 3 "$work/long.ogg" synth 240 sine 220-1760 sine 330 vol 0.5 \
  tremolo 3 40 >/dev/null

engine=()
plain=()
for ((i = 0; i < runs; i++)); do # alternate, so drifts of the machine hit both alike
  engine+=("$(seconds "$build/zeplo-cli" decode "$work/long.ogg" "$work/engine.wav")")
  plain+=("$(seconds "$build/bench/tremor-decode-loop" "$work/long.ogg" "$work/plain.wav")")
done
cmp -s <(tail -c +45 "$work/engine.wav") <(tail -c +45 "$work/plain.wav") ||
  echo "warning: the two decodes differ" >&2

em=$(median "${engine[@]}")
pm=$(median "${plain[@]}")
ef=$(fastest "${engine[@]}")
pf=$(fastest "${plain[@]}")
printf '                           median   fastest\n'
printf 'engine (zeplo-cli decode): %.3f s  %.3f s\n' "$em" "$ef"
printf 'plain ov_read loop:        %.3f s  %.3f s\n' "$pm" "$pf"
printf 'ratio:                     %.3f    %.3f\n' "$(ratio "$em" "$pm")" "$(ratio "$ef" "$pf")"
