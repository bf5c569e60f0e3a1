#!/usr/bin/env bash
# Checks the example translations (skin/lang/*.ini) against what the text table reads: UTF-16LE, only the
# first 512 bytes, each value ended by a carriage return, case-sensitive keys, values within their limits.
#   check-lang.sh SOURCE_DIR
set -euo pipefail
root=${1:?usage: check-lang.sh SOURCE_DIR}
export LC_ALL=C.UTF-8
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every key the program looks up, with the longest value it keeps.
declare -A limit=([s_OK]=10 [s_NoService]=30 [s_FlightMode]=30 [s_Cancel]=30 [s_Quit]=30 [s_NoMusic]=30
  [s_NowPlaying]=30 [s_Live]=10 [s_Connecting]=30 [s_StreamEnded]=40 [s_StreamLost]=40)

files=("$root"/skin/lang/*.ini)
((${#files[@]} >= 2)) || fail "expected the German and French examples in skin/lang/"
for file in "${files[@]}"; do
  name=${file#"$root"/}
  size=$(stat -c %s "$file")
  # Entries past the first 512 bytes are never read.
  ((size <= 512)) || fail "$name is $size bytes; only the first 512 are read"
  ((size % 2 == 0)) || fail "$name has an odd number of bytes"
  # The dot keeps the final line end, which command substitution would drop.
  if ! text=$(iconv -f UTF-16LE -t UTF-8 "$file" 2>/dev/null && echo .); then
    fail "$name is not UTF-16LE"
    continue
  fi
  text=${text%.}
  text=${text#$'\uFEFF'}
  [[ $text == *$'\r\n' ]] || fail "$name: the last entry does not end with CR LF"
  declare -A seen=()
  while IFS= read -r line; do
    [[ $line == *$'\r' ]] || fail "$name: '$line' does not end with a carriage return"
    line=${line%$'\r'}
    key=${line%%=*}
    value=${line#*=}
    if [[ -z ${limit[$key]:-} ]]; then
      fail "$name: unknown key '$key'"
      continue
    fi
    [[ -z ${seen[$key]:-} ]] || fail "$name: $key appears twice; only the first counts"
    seen[$key]=1
    [[ -n $value ]] || fail "$name: $key is empty"
    ((${#value} <= limit[$key])) || fail "$name: $key '$value' is longer than ${limit[$key]} characters"
  done <<<"${text%$'\n'}"
  for key in "${!limit[@]}"; do
    [[ -n ${seen[$key]:-} ]] || fail "$name: $key is missing"
  done
  unset seen
done

((failures == 0)) && echo "translations: ${#files[@]} files checked"
((failures == 0))
