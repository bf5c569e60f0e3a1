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
