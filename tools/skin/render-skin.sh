#!/usr/bin/env bash
# Renders the default skin: every SVG under skin/svg/ becomes the PNG that the player loads from gfx/,
# and, for the pictures that have a Scale 2 file, a second PNG at exactly twice the size. The PNGs are
# committed; run this after changing an SVG. Needs rsvg-convert (librsvg2-bin), which writes a fully
# opaque picture (the stretched backgrounds, the default cover) as RGB without an alpha plane.
#   tools/skin/render-skin.sh [OUT_DIR]      (default: skin/gfx)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
svg=$root/skin/svg
out=${1:-$root/skin/gfx}
mkdir -p "$out"

# source (skin/svg/NAME.svg) -> the Scale 1 file and the Scale 2 file ("-": one resolution only)
table=(
  "sttopbar   sttopbar   stvtopbar"
  "pplay      pplay      pvplay"
  "ppause     ppause     pvpause"
  "pforward   pforward   pvforward"
  "pbackward  pbackward  pvbackward"
  "ppressed   ppressed   pvpressed"
  "prepeat    prepeat    pvrepeat"
  "pshuffle   pshuffle   pvshuffle"
  "pubuttons  pubuttons  -"
  "pmusic     pmusic     -"
  "pplays     pplays     -"
  "ppauses    ppauses    -"
  "pbaron     pbaron     -"
  "pbaroff    pbaroff    -"
  "pbarbutton pbarbutton -"
  "pbarson    pbarson    -"
  "pbarsoff   pbarsoff   -"
  "pabg       pabg       -"
  "pbg        pbg        -"
  "stbutton   stbutton   -"
  "subbutton  subbutton  -"
  "system     system     -"
)

jobs=()
for row in "${table[@]}"; do
  read -r source single double <<<"$row"
  rsvg-convert -z 1 "$svg/$source.svg" -o "$out/$single.png" &
  jobs+=($!)
  if [[ $double != - ]]; then
    rsvg-convert -z 2 "$svg/$source.svg" -o "$out/$double.png" &
    jobs+=($!)
  fi
done
status=0
for job in "${jobs[@]}"; do wait "$job" || status=1; done
exit $status
