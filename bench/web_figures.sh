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
web=$(node "$here/web_bench.mjs" latency "$build" "$count") && echo "$web"
window=$("$here/window_key_latency.sh" "$build" "$count") && echo "$window"
web_ms=$(echo "$web" | field median_ms)
window_ms=$(echo "$window" | field median_ms)
awk -v w="$web_ms" -v x="$window_ms" 'BEGIN { printf "ratio of medians page / window: %.2f (goal: at most 1.2)\n", w / x }'
