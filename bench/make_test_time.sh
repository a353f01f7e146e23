#!/usr/bin/env bash
# make_test_time.sh [JOBS]: how long `make test` takes from a fresh clone of
# this checkout's HEAD, and again with nothing changed; beside it, as the
# anchor measured in the same run on the same (shared, noisy) machine, a
# plain `make` of the kit from a fresh clone. Prints the seconds and the
# ratios to the anchor, the load average before each run and the CPU
# seconds (user and system) each run took.
set -euo pipefail
jobs=${1:-$(nproc)}
source=$(git rev-parse --show-toplevel)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
# A failed run leaves its clone and logs behind (the file keep says so).
trap '[ -f "$work/keep" ] || rm -rf "$work"' EXIT

seconds_of() {  # seconds_of LOG COMMAND...: wall seconds of COMMAND; its CPU seconds in LOG.cpu
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -o "$1.cpu" -f '%U %S' "${@:2}" >"$1" 2>&1 ||
    { tail -n 60 "$1" >&2; echo "failed: ${*:2} (its clone and logs kept in $work)" >&2; touch "$work/keep"; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
load() { cut -d' ' -f1 /proc/loadavg; }
cpu() { awk '{ printf "%.0f", $1 + $2 }' "$1.cpu"; }

git clone -q "$source" "$work/test"
git -C "$work/test" checkout -q "$commit"
load_fresh=$(load)
fresh=$(seconds_of "$work/fresh.log" make -C "$work/test" test JOBS="$jobs")
load_again=$(load)
again=$(seconds_of "$work/again.log" make -C "$work/test" test JOBS="$jobs")

git clone -q "$source" "$work/plain"
git -C "$work/plain" checkout -q "$commit"
load_plain=$(load)
plain=$(seconds_of "$work/plain.log" make -C "$work/plain" JOBS="$jobs")

printf 'make test, fresh clone:      %6.1f s (load %s)  %.2f x a plain make  %s CPU s\n' "$fresh" "$load_fresh" \
  "$(awk -v a="$fresh" -v b="$plain" 'BEGIN { print a / b }')" "$(cpu "$work/fresh.log")"
printf 'make test, nothing changed:  %6.1f s (load %s)  %.2f x a plain make  %s CPU s\n' "$again" "$load_again" \
  "$(awk -v a="$again" -v b="$plain" 'BEGIN { print a / b }')" "$(cpu "$work/again.log")"
printf 'make (the anchor), fresh:    %6.1f s (load %s)  %s CPU s\n' "$plain" "$load_plain" "$(cpu "$work/plain.log")"
