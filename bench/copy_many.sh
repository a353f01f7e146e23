#!/usr/bin/env bash
# COPY *.* of many small files in one interpreter at several file counts,
# with one `cp` of the same files beside it, in alternating rounds (goal:
# COPY linear in the file count). The figure is the time each added file
# costs between two counts: linear when it stays the same from the first
# step of counts to the last (the interpreter's start is not in it).
# Usage: bench/copy_many.sh [BUILD] [ROUNDS] [FILES...]   (default 7 rounds of 500 2000 8000)
# SOURCE_NAMES=lower names the source files in lower case, so that DOS finds
# none by its own spelling and every lookup goes through the folder's listing.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-7}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 2000 8000)
[ ${#counts[@]} -ge 3 ] || { echo "three file counts or more: two steps to compare" >&2; exit 2; }
source "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix"
for files in "${counts[@]}"; do
  mkdir "$work/source_$files"
  for ((i = 1; i <= files; ++i)); do
    name=$(printf 'F%07d.TXT' "$i")
    [ "${SOURCE_NAMES:-}" != lower ] || name=${name,,}
    printf 'file %d of a kit\r\n' "$i" >"$work/source_$files/$name"
  done
  # A source folder that was set up earlier, as a diskette's is.
  touch -d '-1 hour' "$work/source_$files"
done

# Each round copies into an empty folder made before the clock starts.
copy_with_cp() { cp "$work/source_$1"/* "$work/cp/"; }
copy_with_command() {
  cd "$work/source_$1" && env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" KORVANTA_DRIVE_C="$work/c" \
    "$build/bin/korvanta-command" /C 'COPY *.* C:\ > NUL'
}
fresh() { rm -rf "$work/cp" "$work/c" && mkdir "$work/cp" "$work/c"; }

fresh
copy_with_command "${counts[0]}" >/dev/null 2>&1 </dev/null
copied=$(find "$work/c" -type f | wc -l)
[ "$copied" -eq "${counts[0]}" ] || { echo "COPY copied $copied of ${counts[0]} files" >&2; exit 1; }

declare -A cp_times command_times
for ((round = 0; round < rounds; ++round)); do
  for files in "${counts[@]}"; do
    fresh
    cp_times[$files]+=" $(time_ns copy_with_cp "$files")"
    fresh
    command_times[$files]+=" $(time_ns copy_with_command "$files")"
  done
done

# Microseconds per file added from one count to the next.
per_added() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.1f", (b - a) / n / 1e3 }'; }

echo "COPY *.* and one cp of small files, medians of $rounds rounds:"
printf '%8s %12s %10s %16s %16s\n' files "COPY ms" "cp ms" "COPY us/added" "cp us/added"
previous=
first_step= last_step= first_cp_step= last_cp_step=
for files in "${counts[@]}"; do
  # shellcheck disable=SC2086
  command_ns=$(median ${command_times[$files]})
  # shellcheck disable=SC2086
  cp_ns=$(median ${cp_times[$files]})
  command_step=- cp_step=-
  if [ -n "$previous" ]; then
    read -r previous_files previous_command previous_cp <<<"$previous"
    command_step=$(per_added "$previous_command" "$command_ns" $((files - previous_files)))
    cp_step=$(per_added "$previous_cp" "$cp_ns" $((files - previous_files)))
    [ -n "$first_step" ] || { first_step=$command_step first_cp_step=$cp_step; }
    last_step=$command_step last_cp_step=$cp_step
  fi
  printf '%8d %12s %10s %16s %16s\n' "$files" "$(ms "$command_ns")" "$(ms "$cp_ns")" "$command_step" "$cp_step"
  previous="$files $command_ns $cp_ns"
done
echo "ratio of the last step's time per added file to the first's: COPY $(ratio "$last_step" "$first_step"), cp $(ratio "$last_cp_step" "$first_cp_step")"
echo "ratio COPY / cp per added file in the last step: $(ratio "$last_step" "$last_cp_step")"
