#!/usr/bin/env bash
# The whole installation headless on the virtual clock against a shell loop
# of seventeen `cp` processes copying the same files (goal: at most 2
# times); one COPY through the interpreter against one `cp` of KORVANTA.OVL
# (117993 bytes); the peak RSS of a COPY that joins the installer's machine.
# Usage: bench/installation.sh [BUILD] [ROUNDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-11}
source "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$build/dist" "$work/diskette"
# The diskette's files; the image of the same diskette beside them is not one.
rm -f "$work/diskette/KORVANTA.IMG"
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

# The peak RSS of a process that joins a machine: the installer waits at its
# drive prompt (a key script that never ends), and one COPY through the
# interpreter joins its machine, as the installer's own COPY children do,
# under GNU time's resource report.
if [ -x /usr/bin/time ]; then
  fresh && mkdir -p "$work/prefix/drive_c/KORVANTA"
  (cd "$work/diskette" && exec env -i PATH="$PATH" KORVANTA_PREFIX="$work/prefix" KORVANTA_FRONTEND=headless \
     "$build/bin/korvanta-installer" < <(sleep 60) >/dev/null 2>&1) &
  leader=$!
  machine=
  for ((try = 0; try < 100; ++try)); do
    machine=$(find "/proc/$leader/fd" -lname '/memfd:korvanta-machine*' -printf '%f\n' 2>/dev/null | head -n 1)
    [ -n "$machine" ] && break
    sleep 0.05
  done
  [ -n "$machine" ] || { echo "the installer made no machine" >&2; kill "$leader"; exit 1; }
  exec 9<>"/proc/$leader/fd/$machine"
  (cd "$work/diskette" && KORVANTA_MACHINE_FD=9 /usr/bin/time -o "$work/rss.txt" -f %M \
     "$build/bin/korvanta-command" /C 'COPY KORVANTA.OVL C:\KORVANTA> NUL')
  exec 9<&-
  kill "$leader"
  wait "$leader" 2>/dev/null || true
  [ -f "$work/prefix/drive_c/KORVANTA/KORVANTA.OVL" ] || { echo "the joining COPY copied nothing" >&2; exit 1; }
  echo "peak RSS of a COPY that joins the installer's machine: $(awk -v k="$(cat "$work/rss.txt")" 'BEGIN { printf "%.1f", k / 1024 }') MB"
else
  echo "peak RSS not measured: /usr/bin/time (package time) is missing"
fi
