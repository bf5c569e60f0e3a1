#!/usr/bin/env bash
# One entry for setting up, building, running and testing Zeplo on Debian 12.
#   ./zeplo.sh run [FOLDER] [OPTIONS]   set up, build, start the player
#   ./zeplo.sh test                     set up, build, run the whole test suite
#   ./zeplo.sh build [CONFIG]           build only: build/, or CONFIG asan, tsan or fuzz (what those
#                                       commands build, in their folders)
#   ./zeplo.sh asan                     build and test in the ASan+UBSan configuration (build-asan/)
#   ./zeplo.sh tsan [REGEX]             build and run the tests labelled "threaded" (those that start threads)
#                                       under ThreadSanitizer (build-tsan/); REGEX narrows them by name
#   ./zeplo.sh fuzz [SECONDS]           build the fuzz targets with clang and run each for a short budget
#   ./zeplo.sh install [PREFIX]         build and install the player, its tools, skin, plug-ins, desktop
#                                       entry, icon and man pages (default PREFIX /usr/local)
#   ./zeplo.sh uninstall [PREFIX]       remove exactly what install put into PREFIX
# ZEPLO_WERROR=ON makes a new build folder treat compiler warnings as errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
jobs=$(nproc)

install_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < deps/debian-packages.txt
  ((${#missing[@]})) || return 0
  echo "zeplo.sh: installing ${missing[*]}" >&2
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() { # DIR BUILD_TYPE [extra cmake args]
  local dir=$1 type=$2
  shift 2
  if [[ ! -f $dir/build.ninja ]]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DZEPLO_WERROR="${ZEPLO_WERROR:-OFF}" "$@" >/dev/null
  fi
}

build() { # DIR BUILD_TYPE [extra cmake args]
  configure "$@"
  cmake --build "$1" -j "$jobs"
}

configure_fuzz() {
  configure build-fuzz Release -DZEPLO_FUZZ=ON -DZEPLO_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
}

# The target list is read whole first: grep -q would close the pipe early and fail the build tool's
# write, so the check could report no targets when there are some.
fuzz_targets_defined() {
  local targets
  targets=$(cmake --build build-fuzz --target help)
  grep -q zeplo_fuzzers <<<"$targets"
}

build_config() { # release | asan | tsan | fuzz
  case $1 in
    release) build build Release ;;
    asan) build build-asan Asan -DZEPLO_BENCH=OFF ;;
    # The ThreadSanitizer run needs only the threaded tests and what they run.
    tsan)
      configure build-tsan Tsan -DZEPLO_BENCH=OFF
      cmake --build build-tsan -j "$jobs" --target zeplo_threaded_tests
      ;;
    fuzz)
      configure_fuzz
      fuzz_targets_defined || return 0
      cmake --build build-fuzz -j "$jobs" --target zeplo_fuzzers
      ;;
    *)
      echo "zeplo.sh: no configuration $1 (release, asan, tsan, fuzz)" >&2
      return 2
      ;;
  esac
}

run_tests() { # DIR [ctest args]
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@")
}

cmd=${1:-build}
(($#)) && shift
case $cmd in
  build)
    install_packages
    build_config "${1:-release}"
    ;;
  run)
    install_packages
    build build Release
    # Without a FOLDER the player opens the demo library, built on the first run. The options that
    # take a value are the player's own; a test holds this list equal to the player's parser.
    value_options=(--screen --rotate --display --input --touch-calibration)
    folder_given=0
    for ((i = 1; i <= $#; i++)); do
      arg=${!i}
      if [[ " ${value_options[*]} " == *" $arg "* ]]; then
        i=$((i + 1))
        continue
      fi
      case $arg in
        -- | -) folder_given=1 ;;
        -*) ;;
        *) folder_given=1 ;;
      esac
    done
    if ((!folder_given)); then
      tools/demo/make-demo-library.sh "$root/build/demo"
      set -- "$@" "$root/build/demo"
    fi
    exec "$root/build/zeplo" "$@"
    ;;
  test)
    install_packages
    build build Release
    run_tests build
    ;;
  asan)
    install_packages
    build_config asan
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
      UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
  tsan)
    install_packages
    build_config tsan
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" run_tests build-tsan -L threaded ${1:+-R "$1"}
    ;;
  fuzz)
    install_packages
    build_config fuzz
    if ! fuzz_targets_defined; then
      echo "fuzz: no fuzz targets"
      exit 0
    fi
    budget=${1:-30}
    # One target a core at a time: each fuzzer runs on one thread, so the stage takes the budget times
    # the targets over the cores.
    fuzz_one() { # TARGET: runs it for the budget on a copy of its seed corpus, then prints its last lines
      local target=$1 name work status=0
      name=$(basename "$target")
      work=$(mktemp -d)
      [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name"/. "$work"/
      "$target" -max_total_time="$budget" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$work" \
        >"$work.log" 2>&1 || status=$?
      printf 'fuzz: %s for %ss\n%s\n' "$name" "$budget" "$(tail -n 3 "$work.log")"
      rm -rf "$work" "$work.log"
      return "$status"
    }
    failed=0
    for target in build-fuzz/fuzz/*; do
      [[ -x $target && -f $target ]] || continue
      while (($(jobs -rp | wc -l) >= jobs)); do wait -n || failed=1; done
      fuzz_one "$target" &
    done
    while (($(jobs -rp | wc -l) > 0)); do wait -n || failed=1; done
    ((failed == 0)) || { echo "fuzz: a target failed (its lines above)"; exit 1; }
    ;;
  install | uninstall)
    prefix=$(realpath -m "${1:-/usr/local}")
    # Whoever may write the prefix (or the folder that will hold it) installs; else sudo does.
    writable=$prefix
    while [[ ! -e $writable ]]; do writable=$(dirname "$writable"); done
    as=()
    [[ -w $writable || $(id -u) -eq 0 ]] || as=(sudo)
    if [[ $cmd == install ]]; then
      install_packages
      configure build Release
      cmake --build build -j "$jobs" --target zeplo zeplo-cli zeplo-post zeplo-flac zeplo_icon
      "${as[@]}" tools/install/install.sh install build "$prefix"
    else
      "${as[@]}" tools/install/install.sh uninstall "$prefix"
    fi
    ;;
  *)
    echo "usage: $0 run [FOLDER] | test | build [asan|tsan|fuzz] | asan | tsan [REGEX] | fuzz [SECONDS] | install [PREFIX] | uninstall [PREFIX]" >&2
    exit 2
    ;;
esac
