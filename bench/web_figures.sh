#!/usr/bin/env bash
# The web frontend's figures beside their anchors, in one run on the same
# machine: bytes for a whole installation against the terminal frontend's
# (bench/terminal_bytes.sh), the share of a core at a blinking prompt
# against the terminal frontend's at its drive prompt
# (bench/terminal_idle_cpu.sh), and key to changed screen against the
# window frontend (bench/window_key_latency.sh). Needs Chromium, tmux,
# Xvfb and xdotool. Usage: bench/web_figures.sh [BUILD] [COUNT] [SECONDS]
set -euo pipefail
build=${1:-build}
count=${2:-20}
seconds=${3:-10}
here=$(dirname "$0")
field() { sed -n "s/^$1 //p"; }

echo "## bytes for a whole installation"
web=$(node "$here/web_bench.mjs" bytes "$build") && echo "$web"
terminal=$("$here/terminal_bytes.sh" "$build") && echo "$terminal"
web_bytes=$(echo "$web" | sed -nE 's/.* updates, ([0-9]+) bytes.*/\1/p')
terminal_bytes=$(echo "$terminal" | sed -n 's/^bytes the terminal received in all.*: //p')
awk -v w="$web_bytes" -v t="$terminal_bytes" 'BEGIN { printf "ratio page / terminal: %.2f\n", w / t }'

echo "## a blinking prompt"
node "$here/web_bench.mjs" idle "$build" "$seconds"
"$here/terminal_idle_cpu.sh" "$build" "$seconds" | sed -n 1p

echo "## key to changed screen"
# Rounds of the page and the window in turn, so that the shared machine's
# load falls on both alike; the medians are over all rounds.
rounds=4
per_round=$(((count + rounds - 1) / rounds))
: >"${TMPDIR:-/tmp}/web_latency.$$" && : >"${TMPDIR:-/tmp}/window_latency.$$"
for round in $(seq "$rounds"); do
  node "$here/web_bench.mjs" latency "$build" "$per_round" | field ms >>"${TMPDIR:-/tmp}/web_latency.$$"
  "$here/window_key_latency.sh" "$build" "$per_round" | field ms >>"${TMPDIR:-/tmp}/window_latency.$$"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END {
  p95 = int(NR * 0.95 + 0.999); if (p95 > NR) p95 = NR
  printf "%d runs, median %.1f ms, 95th percentile %.1f ms\n", NR, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[p95] }'; }
echo "page, key to changed canvas: $(median "${TMPDIR:-/tmp}/web_latency.$$")"
echo "window, key to changed window: $(median "${TMPDIR:-/tmp}/window_latency.$$")"
web_ms=$(median "${TMPDIR:-/tmp}/web_latency.$$" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')
window_ms=$(median "${TMPDIR:-/tmp}/window_latency.$$" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')
rm -f "${TMPDIR:-/tmp}/web_latency.$$" "${TMPDIR:-/tmp}/window_latency.$$"
awk -v w="$web_ms" -v x="$window_ms" 'BEGIN { printf "ratio of medians page / window: %.2f (goal: at most 1.2)\n", w / x }'
