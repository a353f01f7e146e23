#!/usr/bin/env bash
# `installer` headless up to its first screen (the drive prompt, where the
# empty key script ends the run) against a trivial C program that prints 25
# rows of 80 characters (goal: at most 2 times).
# Usage: bench/first_screen.sh [BUILD] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-21}
source "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$build/dist" "$work/diskette"
mkdir -p "$work/prefix"
cat >"$work/rows.c" <<'C'
#include <stdio.h>
int main(void) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) putchar('A' + (row + column) % 26);
    putchar('\n');
  }
  return 0;
}
C
cc -O2 -o "$work/rows" "$work/rows.c"

# The run ends with status 3 when the key script has no key for the prompt.
first_screen() {
  cd "$work/diskette" && { env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" "$build/bin/korvanta-installer" 2>/dev/null || [ $? -eq 3 ]; }
}
# Both start through env, so each run pays the same one extra exec.
rows() { env -i "$work/rows"; }

first_screen </dev/null >"$work/screen.txt"
grep -q 'Auf welcher Festplatte' "$work/screen.txt" || { echo "the installer did not show its drive prompt" >&2; exit 1; }

installer_times=() rows_times=()
for ((round = 0; round < rounds; ++round)); do
  installer_times+=("$(time_ns first_screen)")
  rows_times+=("$(time_ns rows)")
done
installer_ns=$(median "${installer_times[@]}")
rows_ns=$(median "${rows_times[@]}")
echo "installer to its first screen: $(ms "$installer_ns") ms, 25 rows from a C program: $(ms "$rows_ns") ms (medians of $rounds rounds)"
echo "ratio installer / C program: $(ratio "$installer_ns" "$rows_ns")"
