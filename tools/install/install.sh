#!/usr/bin/env bash
# Installs a built tree into a prefix, or removes exactly what an earlier install put there.
#   tools/install/install.sh install BUILD_DIR PREFIX
#   tools/install/install.sh uninstall PREFIX
# The install keeps two lists in PREFIX/lib/zeplo/: install_manifest.txt (every file and link cmake
# installed, and the two lists themselves) and install_folders.txt (the folders the install created,
# which uninstall removes again once they are empty). Anything else in the prefix is left alone; the
# installed programs themselves write nothing there (the mark zeplo-installed beside them says so).
set -euo pipefail

usage() {
  echo "usage: $0 install BUILD_DIR PREFIX | uninstall PREFIX" >&2
  exit 2
}

# The folders below PREFIX (and PREFIX itself), one a line, sorted.
list_folders() {
  [[ -d $1 ]] || return 0
  find "$1" -xdev -type d | LC_ALL=C sort
}

install_tree() { # BUILD_DIR PREFIX
  local build=$1 prefix=$2
  local lists=$prefix/lib/zeplo
  local before
  before=$(mktemp)
  trap 'rm -f "$before"' RETURN
  # The install can create folders above the prefix too (a prefix that does not exist yet).
  local above=() top=$prefix
  while [[ ! -d $top ]]; do
    above+=("$top")
    top=$(dirname "$top")
  done
  list_folders "$prefix" >"$before"

  cmake --install "$build" --prefix "$prefix"

  local created
  created=$(list_folders "$prefix" | LC_ALL=C comm -13 "$before" -)
  ((${#above[@]} == 0)) || created=$(printf '%s\n' "${above[@]}" "$created")
  # An install over an earlier one keeps the folders that one created.
  if [[ -f $lists/install_folders.txt ]]; then
    created=$(printf '%s\n%s' "$created" "$(cat "$lists/install_folders.txt")")
  fi
  printf '%s\n' "$created" | sed '/^$/d' | LC_ALL=C sort -u >"$lists/install_folders.txt"
  {
    cat "$build/install_manifest.txt"
    echo
    echo "$lists/install_manifest.txt"
    echo "$lists/install_folders.txt"
  } | sed '/^$/d' | LC_ALL=C sort -u >"$lists/install_manifest.txt.new"
  mv "$lists/install_manifest.txt.new" "$lists/install_manifest.txt"
  echo "installed into $prefix (zeplo.sh uninstall $prefix removes it)"
}

uninstall_tree() { # PREFIX
  local prefix=$1
  local lists=$prefix/lib/zeplo
  if [[ ! -f $lists/install_manifest.txt ]]; then
    echo "$0: no Zeplo install in $prefix ($lists/install_manifest.txt is missing)" >&2
    exit 1
  fi
  local manifest folders
  manifest=$(cat "$lists/install_manifest.txt")
  folders=$(cat "$lists/install_folders.txt" 2>/dev/null || true)
  local path
  while IFS= read -r path; do
    [[ -n $path ]] || continue
    # Only files and links: a folder of the same name is not something the install wrote.
    if [[ -L $path || -f $path ]]; then
      rm -f -- "$path"
    fi
  done <<<"$manifest"
  # Deepest first, so a folder's subfolders are gone before it is tried; rmdir keeps any non-empty one.
  while IFS= read -r path; do
    [[ -n $path && -d $path ]] && rmdir -- "$path" 2>/dev/null || true
  done < <(printf '%s\n' "$folders" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
  echo "removed Zeplo from $prefix"
}

case ${1:-} in
  install)
    (($# == 3)) || usage
    install_tree "$(cd "$2" && pwd)" "$(realpath -m "$3")"
    ;;
  uninstall)
    (($# == 2)) || usage
    uninstall_tree "$(realpath -m "$2")"
    ;;
  *) usage ;;
esac
