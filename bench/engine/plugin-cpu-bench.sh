#!/usr/bin/env bash
# CPU (user + system, all threads) of a whole decode through the engine and a plug-in (zeplo-cli decode
# into /dev/null) against a bare loop of the plug-in's library that converts the samples to 16 bits and
# discards them: libopusfile for Opus, libavformat + libavcodec + libswresample for AAC in an .m4a.
# Both files are five minutes of stereo (48 kHz for Opus, 44.1 kHz for AAC), made with sox, opusenc
# and ffmpeg in a temporary folder. Prints the median and fastest of RUNS interleaved rounds and the
# median of each round's own ratio, once with both held to one core (the CPU the work itself costs) and
# once free to use every core (where the scheduler may move the decoder between cores, and any wake-up
# across cores adds the scheduler's and, on a virtual machine, the hypervisor's cost).
#   bench/engine/plugin-cpu-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-11}
cd "$(dirname "$0")/../.."
source bench/timing.sh
cmake --build "$build" --target zeplo-cli zeplo-opus zeplo-ffmpeg opus-decode-loop avcodec-decode-loop >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -D -n -r 48000 -c 2 -b 16 "$work/long48.wav" synth 300 sine 220-1760 sine 330 vol 0.5 tremolo 3 40
sox -D -n -r 44100 -c 2 -b 16 "$work/long44.wav" synth 300 sine 220-1760 sine 330 vol 0.5 tremolo 3 40
opusenc --quiet --bitrate 128 "$work/long48.wav" "$work/long.opus"
ffmpeg -v error -i "$work/long44.wav" -c:a aac -b:a 192k "$work/long.m4a"

core=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
for where in one-core all-cores; do
  if [[ $where == one-core ]]; then pin=(taskset -c "$core"); else pin=(); fi
  compare_decode "Opus, $where:" "$work/long.opus" "$build/bench/opus-decode-loop"
  compare_decode "AAC,  $where:" "$work/long.m4a" "$build/bench/avcodec-decode-loop"
done
