#!/usr/bin/env bash
# Builds a small library of synthesized music for trying the player: albums of short pieces (20 to 40 s)
# as MP3 with ID3v2 tags and as Ogg Vorbis with comments, covers as cover.jpg or folder.jpg or none, a
# folder that holds albums of its own, and a file name with letters beyond ASCII.
#   tools/demo/make-demo-library.sh [--quick] [OUT]     (default OUT: build/demo)
# --quick makes every piece one bar long, for tests. The library is built once: a stamp in OUT records the
# script that built it, and a run with the same script and mode does nothing.
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

quick=0
out=$root/build/demo
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    -*)
      echo "usage: $0 [--quick] [OUT]" >&2
      exit 2
      ;;
    *) out=$arg ;;
  esac
done

stamp="$(cat "$here/make-demo-library.sh" "$here/compose.awk" "$here/cover.svg.in" | sha256sum | cut -d' ' -f1) quick=$quick"
if [[ -f $out/.stamp && $(<"$out/.stamp") == "$stamp" ]]; then
  exit 0
fi
# Only a folder this script built (it has a stamp) is ever replaced, so a mistyped OUT loses nothing.
if [[ -e $out && ! -f $out/.stamp && -n $(ls -A "$out" 2>/dev/null) ]]; then
  echo "$0: $out exists and is not a demo library; choose another folder" >&2
  exit 1
fi
for tool in sox lame oggenc rsvg-convert pngtopnm cjpeg; do
  command -v "$tool" >/dev/null || {
    echo "$0: $tool is missing (see deps/debian-packages.txt)" >&2
    exit 1
  }
done

# folder | artist | album | year | format | picture | tonic (MIDI) | scale | bpm | lead voice | cover hue | titles
albums=(
  "Harbour Lights - Small Hours|Harbour Lights|Small Hours|2024|mp3|cover|57|minor|84|pluck|205|Night Ferry;Lanterns;Slow Tide;Last Tram"
  "Lumen Drift - Tidewater|Lumen Drift|Tidewater|2023|ogg|folder|62|major|104|square|170|Morning Light;Salt Air;Gulls;Low Water"
  "Kestrel Row - Paper Boats|Kestrel Row|Paper Boats|2022|mp3|none|60|major|112|pluck|0|Paper Boats;Été à Zürich;Kites"
  "Archive/Orchard Tapes - Winter|Orchard Tapes|Winter|2021|mp3|cover|55|minor|76|sine|230|Frost;Hearth;Snowfield"
  "Archive/Orchard Tapes - Spring|Orchard Tapes|Spring|2021|mp3|folder|64|major|96|pluck|95|Blossom;Rain on Glass;Green"
)

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "$out.partial.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A piece of BARS bars: lead, bass, pad and drums, each synthesized whole by one sox call, then mixed.
synthesize() { # SEED TONIC SCALE BPM VOICE BARS OUT.wav
  local seed=$1 tonic=$2 scale=$3 bpm=$4 voice=$5 bars=$6 target=$7 part chains
  local scratch=${target%.wav}
  for part in lead bass pad drums; do
    mapfile -t chains < <(awk -v part="$part" -v seed="$seed" -v key="$tonic" -v scale="$scale" -v bpm="$bpm" \
      -v bars="$bars" -v voice="$voice" -f "$here/compose.awk")
    ((${#chains[@]})) || return 1
    sox -n -r 44100 -c 2 -b 16 "$scratch.$part.wav" "${chains[@]}"
  done
  local seconds
  seconds=$(soxi -D "$scratch.lead.wav")
  sox -m -v 0.45 "$scratch.lead.wav" -v 0.35 "$scratch.bass.wav" -v 0.15 "$scratch.pad.wav" \
    -v 0.25 "$scratch.drums.wav" "$target" gain -3 reverb 30 50 70 fade q 0.02 "$seconds" 1.5 norm -3
  rm -f "$scratch".{lead,bass,pad,drums}.wav
}

# Enough bars for 22 to 36 seconds (one bar with --quick).
bars_for() { # SEED BPM
  ((quick)) && echo 1 && return
  local seconds=$((22 + $1 * 7 % 15))
  echo $(((seconds * $2 + 239) / 240))
}

make_track() { # FOLDER ARTIST ALBUM YEAR FORMAT TONIC SCALE BPM VOICE NUMBER COUNT TITLE SEED
  local folder=$1 artist=$2 album=$3 year=$4 format=$5 tonic=$6 scale=$7 bpm=$8 voice=$9
  local number=${10} count=${11} title=${12} seed=${13}
  local name wav
  name=$(printf '%02d - %s' "$number" "$title")
  wav=$work/.scratch/$seed.wav
  synthesize "$seed" "$tonic" "$scale" "$bpm" "$voice" "$(bars_for "$seed" "$bpm")" "$wav"
  if [[ $format == ogg ]]; then
    oggenc -Q -q 3 -t "$title" -a "$artist" -l "$album" -N "$number" -d "$year" -G Ambient \
      -c "comment=Synthesized for the Zeplo demo library" -o "$folder/$name.ogg" "$wav"
  else
    # Albums alternate between constant and variable bit rate, which measure their lengths differently.
    local rate=(-b 128)
    ((seed % 2)) && rate=(-V 4)
    lame --quiet "${rate[@]}" --add-id3v2 --id3v2-utf16 --tt "$title" --ta "$artist" --tl "$album" \
      --tn "$number/$count" --ty "$year" --tg Ambient "$wav" "$folder/$name.mp3"
  fi
  rm -f "$wav"
}

make_cover() { # ALBUM ARTIST HUE OUT.jpg
  local svg=${4%.jpg}.svg cx=$((120 + $3 * 7 % 260)) cy=$((100 + $3 * 3 % 160))
  sed -e "s/@HUE@/$3/g" -e "s/@HUE2@/$((($3 + 40) % 360))/g" -e "s/@CX@/$cx/g" -e "s/@CY@/$cy/g" \
    -e "s/@ALBUM@/$1/g" -e "s/@ARTIST@/$2/g" "$here/cover.svg.in" >"$svg"
  rsvg-convert "$svg" | pngtopnm | cjpeg -quality 88 -optimize >"$4"
  rm -f "$svg"
}

mkdir -p "$work/.scratch"
pids=()
limit=$(nproc)
seed=0
spawn() {
  while (($(jobs -rp | wc -l) >= limit)); do wait -n || true; done
  "$@" &
  pids+=($!)
}
for row in "${albums[@]}"; do
  IFS='|' read -r folder artist album year format picture tonic scale bpm voice hue titles <<<"$row"
  mkdir -p "$work/$folder"
  [[ $picture == none ]] || spawn make_cover "$album" "$artist" "$hue" "$work/$folder/$picture.jpg"
  IFS=';' read -r -a names <<<"$titles"
  for i in "${!names[@]}"; do
    seed=$((seed + 1))
    spawn make_track "$work/$folder" "$artist" "$album" "$year" "$format" "$tonic" "$scale" "$bpm" "$voice" \
      $((i + 1)) "${#names[@]}" "${names[i]}" "$seed"
  done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
((status == 0)) || {
  echo "$0: building the demo library failed" >&2
  exit 1
}
rmdir "$work/.scratch"
echo "$stamp" >"$work/.stamp"
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
echo "demo library: $out"
