#!/usr/bin/env bash
# Renders the default skin: every SVG under skin/svg/ becomes the PNG that the player loads from gfx/,
# and a second PNG at exactly twice the size: the Scale 2 file of the pictures that have one, else
# the double-size twin NAME@2.png that double-resolution screens draw in place of the doubled
# picture. The stretched backgrounds and the default cover (fitted to the screen) need no second
# one. The PNGs are committed; run this after changing an SVG. Needs rsvg-convert (librsvg2-bin),
# which writes a fully opaque picture (the stretched backgrounds, the default cover) as RGB without an
# alpha plane.
#   tools/skin/render-skin.sh [OUT_DIR]      (default: skin/gfx)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
svg=$root/skin/svg
out=${1:-$root/skin/gfx}
mkdir -p "$out"

# source (skin/svg/NAME.svg) -> the Scale 1 file and the Scale 2 file or twin ("-": one resolution only)
table=(
  "sttopbar   sttopbar   stvtopbar"
  "pplay      pplay      pvplay"
  "ppause     ppause     pvpause"
  "pforward   pforward   pvforward"
  "pbackward  pbackward  pvbackward"
  "ppressed   ppressed   pvpressed"
  "prepeat    prepeat    pvrepeat"
  "pshuffle   pshuffle   pvshuffle"
  "pubuttons  pubuttons  pubuttons@2"
  "pmusic     pmusic     -"
  "pplays     pplays     pplays@2"
  "ppauses    ppauses    ppauses@2"
  "pbaron     pbaron     pbaron@2"
  "pbaroff    pbaroff    pbaroff@2"
  "pbarbutton pbarbutton pbarbutton@2"
  "pbarson    pbarson    pbarson@2"
  "pbarsoff   pbarsoff   pbarsoff@2"
  "pabg       pabg       -"
  "pbg        pbg        -"
  "stbutton   stbutton   stbutton@2"
  "subbutton  subbutton  subbutton@2"
  "system     system     system@2"
  "pbacking   pbacking   pbacking@2"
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
# The program's icon, which the player gives its window; the desktop's come from the same SVG.
rsvg-convert -w 64 -h 64 "$root/skin/icon/zeplo.svg" -o "$out/zeplo.png" &
jobs+=($!)
status=0
for job in "${jobs[@]}"; do wait "$job" || status=1; done
exit $status
