#!/usr/bin/env bash
# Builds the demo library in its quick mode (one bar a piece, the same albums and encoders) into a fresh
# folder, checks its shape, reads every file back with zeplo-cli, and checks that a second run rebuilds
# only after the script changed.
#   check-demo.sh SOURCE_DIR ZEPLO_CLI
set -euo pipefail
root=${1:?usage: check-demo.sh SOURCE_DIR ZEPLO_CLI}
cli=${2:?usage: check-demo.sh SOURCE_DIR ZEPLO_CLI}
export LC_ALL=C.UTF-8
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d "${TMPDIR:-/tmp}/demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
demo=$work/demo

"$root/tools/demo/make-demo-library.sh" --quick "$demo" >/dev/null
[[ -f $demo/.stamp ]] || fail "no stamp after a build"
[[ -z $(find "$work" -maxdepth 1 -name 'demo.partial.*') ]] || fail "the build left its partial folder behind"

mapfile -t tracks < <(find "$demo" -type f \( -name '*.mp3' -o -name '*.ogg' \) | sort)
((${#tracks[@]} > 0)) || fail "no music files"
covers=0 folders_only=0 bare=0 nested=0 non_ascii=0 mp3=0 ogg=0
while IFS= read -r album; do
  if [[ -f $album/cover.jpg ]]; then
    covers=$((covers + 1))
  elif [[ -f $album/folder.jpg ]]; then
    folders_only=$((folders_only + 1))
  else
    bare=$((bare + 1))
  fi
  # An album inside a folder that holds no music of its own, only albums.
  parent=$(dirname "$album")
  [[ $parent != "$demo" && -z $(find "$parent" -maxdepth 1 -type f \( -name '*.mp3' -o -name '*.ogg' \)) ]] && nested=$((nested + 1))
done < <(for track in "${tracks[@]}"; do dirname "$track"; done | sort -u)
((covers && folders_only && bare)) ||
  fail "expected albums with cover.jpg ($covers), with folder.jpg only ($folders_only) and with no picture ($bare)"
((nested >= 2)) || fail "expected a folder holding albums of its own"

mapfile -t pictures < <(find "$demo" -name '*.jpg')
for picture in "${pictures[@]}"; do
  [[ $(head -c 2 "$picture" | od -An -tx1 | tr -d ' ') == ffd8 ]] || fail "$picture is not a JPEG"
done

# Each file is "NN - Title.ext" in a folder "Artist - Album"; its tags must say the same.
for track in "${tracks[@]}"; do
  name=$(basename "$track")
  [[ $name == *[![:ascii:]]* ]] && non_ascii=$((non_ascii + 1))
  folder=$(basename "$(dirname "$track")")
  stem=${name%.*}
  want_title=${stem#* - } want_track=$((10#${stem%% - *}))
  want_artist=${folder%% - *} want_album=${folder#* - }
  case $name in
    *.mp3) want_module=mp3 mp3=$((mp3 + 1)) ;;
    *.ogg) want_module=ogg-vorbis ogg=$((ogg + 1)) ;;
  esac
  if ! info=$("$cli" info "$track"); then
    fail "zeplo-cli cannot open $name"
    continue
  fi
  field() { sed -n "s/^$1: //p" <<<"$info"; }
  got="$(field module)|$(field title)|$(field artist)|$(field album)|$(field track)"
  want="$want_module|$want_title|$want_artist|$want_album|$want_track"
  [[ $got == "$want" ]] || fail "$name: read $got, expected $want"
  (($(field duration_ms) > 0)) || fail "$name: no length"
done
((mp3 && ogg)) || fail "expected MP3 ($mp3) and Ogg Vorbis ($ogg) albums"
((non_ascii)) || fail "expected a file name with letters beyond ASCII"

# Built once: the same script leaves the library alone; a changed script builds it again.
marker=${tracks[0]}
touch -d '2001-01-01' "$marker"
"$root/tools/demo/make-demo-library.sh" --quick "$demo" >/dev/null
[[ $(stat -c %Y "$marker") == $(date -d '2001-01-01' +%s) ]] || fail "an unchanged script rebuilt the library"
cp -r "$root/tools/demo" "$work/tools"
echo "# changed" >>"$work/tools/make-demo-library.sh"
"$work/tools/make-demo-library.sh" --quick "$demo" >/dev/null
[[ $(stat -c %Y "$marker") != $(date -d '2001-01-01' +%s) ]] || fail "a changed script did not rebuild the library"

# A folder that is not a demo library is never replaced.
mkdir "$work/music"
echo keep >"$work/music/song.mp3"
if "$root/tools/demo/make-demo-library.sh" --quick "$work/music" 2>/dev/null; then
  fail "the script built over a folder of other files"
fi
[[ $(<"$work/music/song.mp3") == keep && ! -f $work/music/.stamp ]] || fail "the script touched a folder of other files"

((failures == 0)) && echo "demo library: ${#tracks[@]} files checked"
((failures == 0))
