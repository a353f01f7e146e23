#!/usr/bin/env bash
# korvanta-installer headless up to its first screen (the drive prompt,
# where the empty key script ends the run) against a C program that prints
# 25 rows of 80 characters, both started directly by build/bench/start_time
# (no shell, no env between), in alternating rounds (goal: at most 3 times).
# Usage: bench/first_screen.sh [BUILD] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-41}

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

cd "$work/diskette"
export KORVANTA_PREFIX="$work/prefix"
(KORVANTA_FRONTEND=headless "$build/bin/korvanta-installer" </dev/null 2>/dev/null || [ $? -eq 3 ]) >"$work/screen.txt"
grep -q 'Auf welcher Festplatte' "$work/screen.txt" || { echo "the installer did not show its drive prompt" >&2; exit 1; }
"$build/bench/start_time" "$rounds" -- "$build/bin/korvanta-installer" -- "$work/rows"
