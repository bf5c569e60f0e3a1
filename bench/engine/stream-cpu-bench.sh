#!/usr/bin/env bash
# CPU (user + system, all threads) of `zeplo-cli play` on a 128 kbit/s MP3 stream from a private
# Icecast server on 127.0.0.1 against `zeplo-cli play` of the same audio from a local file, both for
# SECONDS of real time through SDL's dummy audio driver (which plays at a device's pace). The
# difference is what the network path costs, printed as a share of one core. Runs are interleaved.
#   bench/engine/stream-cpu-bench.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
length=${2:-60}
runs=${3:-3}
cd "$(dirname "$0")/../.."
source bench/timing.sh
cmake --build "$build" --target zeplo-cli >/dev/null

work=$(mktemp -d)
chmod 0777 "$work" # icecast2 started as root writes its logs as nobody
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

feedSeconds=$((runs * (length + 10) + 30))
sox -D -n -r 44100 -c 2 -b 16 "$work/feed.wav" synth "$feedSeconds" sine 220-1760 sine 330 vol 0.5 tremolo 3 40
lame --quiet -b 128 --cbr "$work/feed.wav" "$work/feed.mp3"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
owner=""
[[ $(id -u) == 0 ]] && owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
cat >"$work/icecast.xml" <<XML
<icecast>
  <location>loopback</location><admin>nobody@localhost</admin><hostname>127.0.0.1</hostname>
  <limits><clients>8</clients><sources>2</sources><burst-size>65536</burst-size></limits>
  <authentication><source-password>benchsource</source-password>
    <admin-user>admin</admin-user><admin-password>benchadmin</admin-password></authentication>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths><basedir>$work</basedir><logdir>$work</logdir><webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
XML
icecast2 -c "$work/icecast.xml" >"$work/icecast.out" 2>&1 &
pids+=($!)
sleep 1
shout --usage audio --format mp3 --tls-mode disabled --host 127.0.0.1 --port "$port" --pass benchsource \
  --mount /bench.mp3 --station-name "Bench FM" <"$work/feed.mp3" 2>"$work/shout.err" &
pids+=($!)
url="http://127.0.0.1:$port/bench.mp3"
for ((i = 0; i < 50; i++)); do
  "$build/zeplo-cli" info "$url" >/dev/null 2>&1 && break
  sleep 0.2
done

play_for() { # TARGET: user + system CPU of `zeplo-cli play TARGET` for the given length
  # timeout ends the play, so its exit status is not the measure's
  SDL_AUDIODRIVER=dummy cpu_seconds timeout -s TERM "$length" "$build/zeplo-cli" play "$1" </dev/null || true
}

file=() stream=()
for ((i = 0; i < runs; i++)); do
  file+=("$(play_for "$work/feed.mp3")")
  stream+=("$(play_for "$url")")
done
fm=$(median "${file[@]}")
sm=$(median "${stream[@]}")
printf 'play for %s s, median of %s runs: file %.3f s CPU (%.2f %% of a core), stream %.3f s CPU (%.2f %% of a core)\n' \
  "$length" "$runs" "$fm" "$(echo "$fm * 100 / $length" | bc -l)" "$sm" "$(echo "$sm * 100 / $length" | bc -l)"
printf 'the network path adds %.3f %% of a core\n' "$(echo "($sm - $fm) * 100 / $length" | bc -l)"
