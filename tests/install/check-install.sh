#!/usr/bin/env bash
# Installs the build into a temporary prefix that already holds files of other programs, checks what the
# install put there (links, desktop entry, man pages), runs the installed programs (the player under
# Xvfb must draw its skin; zeplo-cli must find the FLAC plug-in), then uninstalls and compares the
# prefix with what it was before.
#   check-install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?usage: check-install.sh SOURCE_DIR BUILD_DIR}
build_dir=${2:?usage: check-install.sh SOURCE_DIR BUILD_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/install.XXXXXX")
player=
cleanup() {
  [[ -z $player ]] || kill -TERM "$player" 2>/dev/null || true
  [[ -n ${KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
# What another program left there: a file beside ours, a folder it owns that must stay though empty.
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/man/man1"
echo other >"$prefix/bin/other"
echo '[Desktop Entry]' >"$prefix/share/applications/other.desktop"
snapshot() { (cd "$prefix" && find . -printf '%y %p %s\n' | LC_ALL=C sort); }
before=$(snapshot)

"$source_dir/tools/install/install.sh" install "$build_dir" "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

for program in zeplo zeplo-cli zeplo-post; do
  [[ -L $prefix/bin/$program && $(readlink -f "$prefix/bin/$program") == "$prefix/lib/zeplo/$program" ]] ||
    fail "bin/$program is not a link to lib/zeplo/$program"
  page=$prefix/share/man/man1/$program.1
  if [[ ! -f $page ]]; then
    fail "no man page $program.1"
  elif warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) && [[ -n $warnings ]]; then
    fail "$program.1: $warnings"
  else
    # One source makes both: every option --help names is in the page, and so is every exit status.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
    help=$("$prefix/bin/$program" --help) || fail "$program --help failed"
    while read -r option; do
      grep -qF -- "$option" <<<"$text" || fail "$program.1 lacks $option, which --help names"
    done < <(grep -oE '^  --[a-z-]+' <<<"$help" | sed 's/^  //')
    grep -q '^EXIT STATUS' <<<"$text" || fail "$program.1 has no EXIT STATUS"
  fi
done
zeplo_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/zeplo.1" 2>/dev/null | col -b)
for word in --input --touch-calibration https:// user.reg '"OffLCD"' '"ACOffLCD"' '"SafeMode"' '"DebugOn"'; do
  grep -qF -- "$word" <<<"$zeplo_page" || fail "zeplo.1 does not name $word"
done
grep -q '^FILES' <<<"$zeplo_page" || fail "zeplo.1 has no FILES section"
grep -qF -- "--seconds" <<<"$(LC_ALL=C.UTF-8 man -l "$prefix/share/man/man1/zeplo-cli.1" 2>/dev/null | col -b)" ||
  fail "zeplo-cli.1 does not name --seconds"
[[ -f $prefix/lib/zeplo/gfx/pbg.png && -f $prefix/lib/zeplo/zeplo-flac.so ]] ||
  fail "the skin or the plug-in is not beside the programs"
for size in 48 128 256; do
  [[ -f $prefix/share/icons/hicolor/${size}x$size/apps/zeplo.png ]] || fail "no ${size}px icon"
done
desktop=$prefix/share/applications/zeplo.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses zeplo.desktop"
grep -qx 'Categories=AudioVideo;Audio;Player;' "$desktop" || fail "zeplo.desktop: categories"
for type in audio/mpeg audio/ogg audio/x-wav audio/flac; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "zeplo.desktop: no MIME type $type"
done

# The engine finds the plug-in beside the program it runs in, through the link; alone it cannot.
sox -n -r 44100 -c 2 "$work/tone.flac" synth 1 sine 440
"$prefix/bin/zeplo-cli" info "$work/tone.flac" | grep -qx 'module: plugin' ||
  fail "the installed zeplo-cli does not play FLAC through its plug-in"
# The Opus and FFmpeg plug-ins, where they were built, are installed and found the same way.
if [[ -f $build_dir/zeplo-opus.so ]]; then
  opusenc --quiet "$work/tone.flac" "$work/tone.opus"
  "$prefix/bin/zeplo-cli" info "$work/tone.opus" | grep -qx 'module: plugin' ||
    fail "the installed zeplo-cli does not play Opus through its plug-in"
fi
if [[ -f $build_dir/zeplo-ffmpeg.so ]]; then
  ffmpeg -v error -i "$work/tone.flac" -c:a aac "$work/tone.m4a"
  "$prefix/bin/zeplo-cli" info "$work/tone.m4a" | grep -qx 'module: plugin' ||
    fail "the installed zeplo-cli does not play AAC through the FFmpeg plug-in"
fi
mkdir "$work/alone"
cp "$build_dir/zeplo-cli" "$work/alone/"
if "$work/alone/zeplo-cli" info "$work/tone.flac" >/dev/null 2>&1; then
  fail "a zeplo-cli without its plug-in plays FLAC: the check above proves nothing"
fi

# The installed player under Xvfb, asked for its screen until two captures in a row agree (the first
# fade is over); quit with WM_CLOSE. Its own runtime, settings and state live in the work folder.
mkdir -p "$work/music/Album" "$work/rt" "$work/cfg" "$work/state"
chmod 700 "$work/rt"
sox -n -r 44100 -c 2 "$work/music/Album/tone.ogg" synth 1 sine 440
capture_screen() { # PROGRAM CAPTURE_DIR -> the steady screen's file on stdout
  local program=$1 captures=$2 post=$prefix/bin/zeplo-post
  mkdir -p "$captures"
  ZEPLO_CAPTURE_DIR=$captures XDG_RUNTIME_DIR=$work/rt XDG_CONFIG_HOME=$work/cfg XDG_STATE_HOME=$work/state \
    SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s '-screen 0 640x800x24' "$program" "$work/music" \
    >"$captures.out" 2>&1 &
  player=$!
  local n previous=
  for ((n = 1; n <= 80; n++)); do
    sleep 0.25
    XDG_RUNTIME_DIR=$work/rt "$post" Zeplo 0x8FF1 "$n" >/dev/null 2>&1 || continue
    for _ in {1..40}; do
      [[ -f $captures/screen-$n.png ]] && break
      sleep 0.05
    done
    [[ -f $captures/screen-$n.png ]] || continue
    if [[ -n $previous ]] && cmp -s "$previous" "$captures/screen-$n.png"; then
      break
    fi
    previous=$captures/screen-$n.png
  done
  XDG_RUNTIME_DIR=$work/rt "$post" Zeplo 0x10 >/dev/null 2>&1 || true
  local status=0
  wait "$player" || status=$?
  player=
  ((status == 0)) || { echo "FAIL: $program ended with $status" >&2; cat "$captures.out" >&2; }
  echo "$previous"
}
# The share of pixels in which two screens differ, in per cent.
differ() {
  pngtopnm "$1" >"$work/a.ppm"
  pngtopnm "$2" >"$work/b.ppm"
  python3 - "$work/a.ppm" "$work/b.ppm" <<'PY'
import sys
def pixels(path):
    data = open(path, 'rb').read()
    # P6, width, height, maxval, then one whitespace byte before the samples
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return data[at + 1:]
a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
if len(a) != len(b):
    print(100)
else:
    count = len(a) // 3
    print(100 * sum(a[i:i + 3] != b[i:i + 3] for i in range(0, 3 * count, 3)) // count)
PY
}

installed=$(capture_screen "$prefix/bin/zeplo" "$work/cap-installed")
built=$(capture_screen "$build_dir/zeplo" "$work/cap-built")
mkdir "$work/bare"
cp "$build_dir/zeplo" "$work/bare/"
bare=$(capture_screen "$work/bare/zeplo" "$work/cap-bare")
if [[ -z $installed || -z $built || -z $bare ]]; then
  fail "a player did not show a steady screen"
else
  # The clock may turn between two runs; everything else is the same skin on the same list.
  (($(differ "$installed" "$built") <= 2)) || fail "the installed player does not draw the skin the build draws"
  (($(differ "$bare" "$built") > 5)) || fail "a player without its skin looks skinned: the check proves nothing"
fi
# The installed player writes its log (UTF-8) under its state folder, nothing beside itself; the one
# in the build folder keeps its log at hand beside itself.
[[ ! -e $prefix/lib/zeplo/zeplo.log ]] || fail "the installed player wrote its log beside itself"
log=$work/state/zeplo/zeplo.log
if [[ ! -f $log ]]; then
  fail "the installed player wrote no log under XDG_STATE_HOME"
elif ! iconv -f UTF-8 -t UTF-8 "$log" >/dev/null 2>&1 || ! grep -q $'quit\r$' "$log"; then
  fail "the log is not UTF-8 lines ending in quit"
fi
[[ -f $work/bare/zeplo.log ]] || fail "a player outside an install wrote no log beside itself"

"$source_dir/tools/install/install.sh" uninstall "$prefix" >/dev/null
after=$(snapshot)
if [[ $after != "$before" ]]; then
  fail "the prefix after uninstall differs from before:"
  diff <(echo "$before") <(echo "$after") >&2 || true
fi

((failures == 0)) && echo "install: all checks passed"
((failures == 0))
