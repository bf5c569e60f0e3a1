# Timing helpers for the whole-process benchmarks; sourced, not run.

seconds() { # COMMAND...: wall time of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

cpu_seconds() { # COMMAND...: user + system CPU time of one run, the whole process with its threads
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

# The median, and the fastest run, which is least disturbed by whatever else the machine does.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { printf '%s\n' "$@" | sort -g | head -n 1; }
ratio() { echo "$1 / $2" | bc -l; }

# One decode through the engine (zeplo-cli decode into /dev/null) against a bare loop of the decoder's
# library, RUNS rounds, each running both one after the other (in turn first), so drifts of the machine hit
# both alike; the caller sets build and runs, and may set the array pin to a command both run under
# (taskset -c N). Prints the ratio of the medians, of the fastest runs, and the median of the rounds' own
# ratios, which a machine whose speed drifts between rounds disturbs least.
compare_decode() { # NAME FILE BASELINE [BASELINE ARGUMENTS AFTER THE FILE]
  local name=$1 file=$2 baseline=$3
  shift 3
  local engine=() plain=() paired=() e p
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      e=$(cpu_seconds "${pin[@]}" "$build/zeplo-cli" decode "$file" /dev/null)
      p=$(cpu_seconds "${pin[@]}" "$baseline" "$file" "$@")
    else
      p=$(cpu_seconds "${pin[@]}" "$baseline" "$file" "$@")
      e=$(cpu_seconds "${pin[@]}" "$build/zeplo-cli" decode "$file" /dev/null)
    fi
    engine+=("$e")
    plain+=("$p")
    paired+=("$(ratio "$e" "$p")")
  done
  local em pm ef pf
  em=$(median "${engine[@]}")
  pm=$(median "${plain[@]}")
  ef=$(fastest "${engine[@]}")
  pf=$(fastest "${plain[@]}")
  printf '%s  engine %.3f s (fastest %.3f)  bare loop %.3f s (fastest %.3f)  engine / bare %.3f (fastest %.3f, rounds %.3f)\n' \
    "$name" "$em" "$ef" "$pm" "$pf" "$(ratio "$em" "$pm")" "$(ratio "$ef" "$pf")" "$(median "${paired[@]}")"
}
