#!/usr/bin/env bash
# COPY *.* of many small files in one interpreter against one `cp` of the
# same files, side by side in alternating rounds (goal: at most 2 times).
# Usage: bench/copy_many.sh [BUILD] [FILES] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${2:-400}
rounds=${3:-15}
source "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source" "$work/prefix"
for ((i = 1; i <= files; ++i)); do
  printf 'file %d of a kit\r\n' "$i" >"$work/source/$(printf 'F%07d.TXT' "$i")"
done
# A source folder that was set up earlier, as a diskette's is.
touch -d '-1 hour' "$work/source"

# Each round copies into an empty folder made before the clock starts.
copy_with_cp() { cp "$work"/source/* "$work/cp/"; }
copy_with_command() {
  cd "$work/source" && env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" KORVANTA_DRIVE_C="$work/c" \
    "$build/bin/korvanta-command" /C 'COPY *.* C:\ > NUL'
}
fresh() { rm -rf "$work/cp" "$work/c" && mkdir "$work/cp" "$work/c"; }

fresh
copy_with_command >/dev/null 2>&1 </dev/null
copied=$(find "$work/c" -type f | wc -l)
[ "$copied" -eq "$files" ] || { echo "COPY copied $copied of $files files" >&2; exit 1; }

cp_times=() command_times=()
for ((round = 0; round < rounds; ++round)); do
  fresh
  cp_times+=("$(time_ns copy_with_cp)")
  command_times+=("$(time_ns copy_with_command)")
done
cp_ns=$(median "${cp_times[@]}")
command_ns=$(median "${command_times[@]}")
echo "COPY *.* of $files files: $(ms "$command_ns") ms, one cp of them: $(ms "$cp_ns") ms (medians of $rounds rounds)"
echo "ratio COPY / cp: $(ratio "$command_ns" "$cp_ns")"
