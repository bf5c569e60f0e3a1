#!/usr/bin/env bash
# The style checks CI runs: every source file of ours is formatted as .clang-format says, and the
# program's C and C++ files (src/, tools/) changed against a base commit are clean under .clang-tidy.
# Tests and benchmarks are held to the format only: their fixtures and case tables are not tidy's
# concern.
#   tools/check-style.sh [BASE]    BASE: the commit to compare with; by default the merge base with
#                                  main, or the previous commit when HEAD is main
#   tools/check-style.sh --all     clang-tidy on every file the compilation database holds
# clang-tidy reads build/compile_commands.json (ZEPLO_BUILD_DIR for another build folder), which
# ./zeplo.sh build writes. Both tools run in parallel, one job a processor.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ZEPLO_BUILD_DIR:-build}
jobs=$(nproc)
folders=(src tests tools bench fuzz include)
tidyFolders=(src tools)

mapfile -t sources < <(git ls-files -- "${folders[@]}" | grep -E '\.(c|cc|cpp|h|hpp)$')
echo "check-style: clang-format on ${#sources[@]} files"
printf '%s\0' "${sources[@]}" | xargs -0 -r -P "$jobs" -n 40 clang-format --dry-run --Werror

if [[ ! -f $build/compile_commands.json ]]; then
  echo "check-style: no $build/compile_commands.json; run ./zeplo.sh build first" >&2
  exit 2
fi
if [[ ${1:-} == --all ]]; then
  mapfile -t candidates < <(git ls-files -- "${tidyFolders[@]}" | grep -E '\.(c|cc|cpp)$')
else
  base=${1:-}
  if [[ -z $base ]]; then
    if git rev-parse -q --verify main >/dev/null && [[ $(git rev-parse HEAD) != "$(git rev-parse main)" ]]; then
      base=$(git merge-base HEAD main)
    else
      base=HEAD~1
    fi
  fi
  # Against the working tree, so uncommitted edits are checked too.
  mapfile -t candidates < <(git diff --name-only --diff-filter=d "$base" -- "${tidyFolders[@]}" |
    grep -E '\.(c|cc|cpp)$' || true)
fi
# Only what this build compiles (fuzz targets, for one, only in the fuzz configuration).
tidy=()
for file in "${candidates[@]}"; do
  grep -qF "\"file\": \"$root/$file\"" "$build/compile_commands.json" && tidy+=("$file")
done
echo "check-style: clang-tidy on ${#tidy[@]} files"
((${#tidy[@]})) || exit 0
# Each file's "N warnings generated" counts warnings of system headers that tidy does not report.
set +e
printf '%s\0' "${tidy[@]}" | xargs -0 -P "$jobs" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>&1 |
  grep -vE 'warnings? (and [0-9]+ errors? )?generated\.$'
status=${PIPESTATUS[1]}
set -e
if ((status != 0)); then
  echo "check-style: clang-tidy found problems" >&2
  exit 1
fi
echo "check-style: clean"
