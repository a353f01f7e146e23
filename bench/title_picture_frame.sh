#!/usr/bin/env bash
# title_picture_frame.sh [BUILD] [RUNS]: each title picture of the build's
# distribution drawn in a fresh process RUNS times (20 unless given), the
# two pictures taking turns, every DOS open, read and close and the whole
# decode included (build/bench/title_picture_draw); prints each picture's
# median and slowest draw against one frame at 70 Hz (14 ms). The goal: the
# slowest at most 1.00 of the frame.
set -euo pipefail
build=${1:-build}
runs=${2:-20}
program=$build/bench/title_picture_draw
dist=$build/dist
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
for name in KORV_001.DAT KORV_002.DAT; do
  [ -f "$dist/$name" ] || { echo "no $dist/$name (cmake --build $build --target dist)" >&2; exit 1; }
done
frame_us=14000
declare -A draws
echo "load $(cut -d' ' -f1-3 /proc/loadavg), $runs fresh processes per picture"
for _ in $(seq "$runs"); do
  for name in KORV_001.DAT KORV_002.DAT; do
    draws[$name]+="$("$program" "$dist" "$name") "
  done
done
for name in KORV_001.DAT KORV_002.DAT; do
  # shellcheck disable=SC2086  # the draws are words
  printf '%s\n' ${draws[$name]} | sort -n | awk -v name="$name" -v frame="$frame_us" '
    { v[NR] = $1 }
    END {
      median = v[int((NR + 1) / 2)]; slowest = v[NR]
      printf "%s: median %.2f ms, slowest %.2f ms; slowest / 14 ms frame: %.3f\n",
             name, median / 1000, slowest / 1000, slowest / frame
    }'
done
