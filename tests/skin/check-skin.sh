#!/usr/bin/env bash
# Checks the committed default skin (skin/gfx/) against the frame layouts and sizes the screens rely on,
# and that rendering skin/svg/ again gives the same set of pictures at the same sizes.
#   check-skin.sh SOURCE_DIR
set -euo pipefail
root=${1:?usage: check-skin.sh SOURCE_DIR}
gfx=$root/skin/gfx
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Width, height and colour type (2 RGB, 6 RGBA) from a PNG's IHDR chunk.
png_header() {
  local bytes
  bytes=$(od -An -tu1 -j12 -N14 "$1" | tr -s ' \n' ' ')
  read -r t1 t2 t3 t4 w1 w2 w3 w4 h1 h2 h3 h4 _depth colour <<<"$bytes"
  [[ "$t1 $t2 $t3 $t4" == "73 72 68 82" ]] || return 1
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4)) $(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4)) $colour"
}

declare -A width height colour
# Scale 1 file, and its Scale 2 file, its double-size twin (NAME@2) or "-".
pictures=(
  "sttopbar stvtopbar" "pplay pvplay" "ppause pvpause" "pforward pvforward" "pbackward pvbackward"
  "ppressed pvpressed" "prepeat pvrepeat" "pshuffle pvshuffle" "pubuttons pubuttons@2" "pmusic -"
  "pplays pplays@2" "ppauses ppauses@2" "pbaron pbaron@2" "pbaroff pbaroff@2" "pbarbutton pbarbutton@2"
  "pbarson pbarson@2" "pbarsoff pbarsoff@2" "pabg -" "pbg -" "stbutton stbutton@2" "subbutton subbutton@2"
  "system system@2" "pbacking pbacking@2" "zeplo -"
)
expected=()
for pair in "${pictures[@]}"; do
  read -r single double <<<"$pair"
  expected+=("$single")
  [[ $double == - ]] || expected+=("$double")
done

for name in "${expected[@]}"; do
  file=$gfx/$name.png
  if [[ ! -f $file ]]; then
    fail "$name.png is missing"
    continue
  fi
  if ! header=$(png_header "$file"); then
    fail "$name.png is not a PNG"
    continue
  fi
  read -r "width[$name]" "height[$name]" "colour[$name]" <<<"$header"
done
((failures == 0)) || exit 1

# The stretched backgrounds and the default cover are opaque; everything drawn over something has alpha.
for name in "${expected[@]}"; do
  case $name in
    sttopbar | stvtopbar | pbg | pabg | pmusic) want=2 ;;
    *) want=6 ;;
  esac
  [[ ${colour[$name]} == "$want" ]] || fail "$name.png has colour type ${colour[$name]}, expected $want"
done

# Scale 2 pictures and twins are exactly twice their Scale 1 pictures.
for pair in "${pictures[@]}"; do
  read -r single double <<<"$pair"
  [[ $double == - ]] && continue
  [[ ${width[$double]} == $((2 * width[$single])) && ${height[$double]} == $((2 * height[$single])) ]] ||
    fail "$double.png is ${width[$double]}x${height[$double]}, not twice $single.png"
done

# Frame strips divide evenly, and the frames fit the layout.
for name in prepeat pvrepeat pshuffle pvshuffle; do
  ((width[$name] % 2 == 0)) || fail "$name.png: width ${width[$name]} is not two frames"
done
((width[stbutton] % 3 == 0)) || fail "stbutton.png: width ${width[stbutton]} is not three frames"
# Three toolbar buttons side by side on a 240-unit screen need frames of at most 73 columns.
((width[stbutton] / 3 <= 73)) || fail "stbutton.png: frames of $((width[stbutton] / 3)) columns overlap"
((width[pubuttons] == 70)) || fail "pubuttons.png: back and list buttons need columns 0-69"
((height[system] == 16 && width[system] >= 188)) || fail "system.png: icons need 16 rows and columns 0-187"
((width[pmusic] >= 480 && height[pmusic] >= 480)) || fail "pmusic.png is smaller than the largest cover"
((width[zeplo] == 64 && height[zeplo] == 64)) || fail "zeplo.png, the window's icon, is not 64 x 64"
# The filled bars are cut column by column over the empty ones, so each pair has one size.
[[ "${width[pbaron]}x${height[pbaron]}" == "${width[pbaroff]}x${height[pbaroff]}" ]] ||
  fail "the volume bar's filled and empty pictures differ in size"
[[ "${width[pbarson]}x${height[pbarson]}" == "${width[pbarsoff]}x${height[pbarsoff]}" ]] ||
  fail "the progress bar's filled and empty pictures differ in size"

# Rendering the SVGs again gives exactly the committed set of pictures, at the committed sizes.
work=$(mktemp -d "${TMPDIR:-/tmp}/skin.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! command -v rsvg-convert >/dev/null; then
  fail "rsvg-convert is not installed (package librsvg2-bin)"
elif ! "$root/tools/skin/render-skin.sh" "$work" >&2; then
  fail "tools/skin/render-skin.sh failed"
else
  committed=$(cd "$gfx" && ls -- *.png)
  rendered=$(cd "$work" && ls -- *.png)
  [[ $committed == "$rendered" ]] || fail "skin/gfx/ and the rendered SVGs hold different files"
  for name in "${expected[@]}"; do
    [[ -f $work/$name.png ]] || continue
    read -r w h c <<<"$(png_header "$work/$name.png")"
    [[ "$w $h $c" == "${width[$name]} ${height[$name]} ${colour[$name]}" ]] ||
      fail "$name.png renders as ${w}x$h (type $c), committed ${width[$name]}x${height[$name]} (type ${colour[$name]})"
  done
fi

((failures == 0)) && echo "skin pictures: all ${#expected[@]} checked"
((failures == 0))
