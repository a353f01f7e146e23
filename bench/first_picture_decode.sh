#!/usr/bin/env bash
# first_picture_decode.sh BUILD [RUNS]: the first decode of a title picture
# in a fresh process, as a start of the starter makes it, for both
# expansions of the codes in turn, RUNS times (10 unless given); prints each
# one's median first and third decode and the ratio of the two expansions'
# first decodes, measured side by side in the same minute.
set -euo pipefail
program=${1:-build}/bench/first_picture_decode
runs=${2:-10}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
for _ in $(seq "$runs"); do
  for expansion in fastest portable; do
    "$program" "$expansion" | sed 's/[a-z_]*=//g' >>"$work/$expansion"
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for expansion in fastest portable; do
  cut -d' ' -f2 "$work/$expansion" | median >"$work/$expansion.first"
  echo "$expansion: median first decode $(cat "$work/$expansion.first") us, third $(cut -d' ' -f3 "$work/$expansion" | median) us"
done
awk -v f="$(cat "$work/fastest.first")" -v p="$(cat "$work/portable.first")" \
  'BEGIN { printf "first decode, portable / fastest: %.2f\n", p / f }'
