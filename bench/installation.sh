#!/usr/bin/env bash
# The whole installation headless on the virtual clock against a shell loop
# of seventeen `cp` processes copying the same files (goal: at most 1.5
# times); one COPY through the interpreter against one `cp` of KORVANTA.OVL (117993 bytes)
# (goal: at most 1.3 times); the peak RSS of the COPY children, processes
# that join the installer's machine (goal: at most 4 MB).
# Usage: bench/installation.sh [BUILD] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-11}
source "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$build/dist" "$work/diskette"
files=("$work"/diskette/*)
[ "${#files[@]}" -eq 17 ] || { echo "expected 17 files in $build/dist" >&2; exit 1; }

fresh() { rm -rf "$work/prefix" "$work/cp" && mkdir -p "$work/prefix" "$work/cp/KORVANTA"; }
install() {
  cd "$work/diskette" && echo "c Enter x" | env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" "$build/bin/korvanta-installer"
}
seventeen_cp() {
  local file
  for file in "${files[@]}"; do
    if [ "${file##*/}" = KORVANTA.BAT ]; then cp "$file" "$work/cp/"; else cp "$file" "$work/cp/KORVANTA/"; fi
  done
}
one_copy() {
  cd "$work/diskette" && env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" \
    "$build/bin/korvanta-command" /C 'COPY KORVANTA.OVL C:\KORVANTA> NUL'
}
# Through env as the COPY is, so both pay the same one extra exec.
one_cp() { env -i "$(command -v cp)" "$work/diskette/KORVANTA.OVL" "$work/cp/KORVANTA/"; }

fresh
install >/dev/null 2>&1 </dev/null
installed=$(find "$work/prefix/drive_c" -type f | wc -l)
[ "$installed" -eq 17 ] || { echo "the installation left $installed of 17 files" >&2; exit 1; }

install_times=() loop_times=() copy_times=() cp_times=()
for ((round = 0; round < rounds; ++round)); do
  fresh
  install_times+=("$(time_ns install)")
  loop_times+=("$(time_ns seventeen_cp)")
  # Into the folder, as the installer's COPY and the cp beside it copy.
  fresh && mkdir -p "$work/prefix/drive_c/KORVANTA"
  copy_times+=("$(time_ns one_copy)")
  cp_times+=("$(time_ns one_cp)")
done
install_ns=$(median "${install_times[@]}")
loop_ns=$(median "${loop_times[@]}")
copy_ns=$(median "${copy_times[@]}")
cp_ns=$(median "${cp_times[@]}")
echo "whole installation: $(ms "$install_ns") ms, seventeen cp: $(ms "$loop_ns") ms (medians of $rounds rounds)"
echo "ratio installation / seventeen cp: $(ratio "$install_ns" "$loop_ns")"
echo "one COPY of KORVANTA.OVL: $(ms "$copy_ns") ms, one cp: $(ms "$cp_ns") ms"
echo "ratio COPY / cp: $(ratio "$copy_ns" "$cp_ns")"

# The COPY children's peak RSS: the tools drive Z: holds a COMMAND.COM that
# runs the interpreter under GNU time's resource report.
if [ -x /usr/bin/time ]; then
  mkdir -p "$work/tools"
  printf '#!/bin/sh\nexec /usr/bin/time -a -o %q -f %%M %q "$@"\n' "$work/rss.txt" "$build/bin/korvanta-command" \
    >"$work/tools/korvanta-command"
  chmod +x "$work/tools/korvanta-command"
  fresh
  (cd "$work/diskette" && echo "c Enter x" | env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" \
     KORVANTA_DRIVE_Z="$work/tools" "$build/bin/korvanta-installer" >/dev/null 2>&1)
  children=$(wc -l <"$work/rss.txt")
  peak=$(sort -n "$work/rss.txt" | tail -1)
  echo "COPY children: $children, largest peak RSS: $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MB"
else
  echo "peak RSS not measured: /usr/bin/time (package time) is missing"
fi
