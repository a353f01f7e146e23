# Shared by the side-by-side benchmarks: time two commands in alternating
# rounds on the same (noisy, shared) machine and print the ratio of their
# medians. Source it.
#
#   time_ns COMMAND...      runs it (output discarded), prints its wall time in ns
#   median NUMBER...        prints the median
#   ratio A B               prints A / B with two decimals
#   ms NS                   prints NS as milliseconds with two decimals

time_ns() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 </dev/null || { echo "failed: $*" >&2; return 1; }
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) * 1000 ))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

ms() { awk -v n="$1" 'BEGIN { printf "%.2f", n / 1e6 }'; }
