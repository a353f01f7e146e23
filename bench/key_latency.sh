#!/usr/bin/env bash
# Prints how long the terminal takes from a key to the changed screen: at
# the installer's drive prompt in an 80x25 tmux pane, "d" (a drive that is
# not there) until the message row shows the drive-not-found dialog, then
# ENTER until the prompt is back (a restart, which checks all seventeen
# files again), COUNT times each. The time runs from tmux send-keys to the
# first capture-pane that shows the change, so it includes tmux's own
# delivery and one capture (a few ms). The dialog starts the signal tune
# (about 216 ms); each round lets it finish before the next, since tunes
# queued faster than they play fill the tone queue and the next one waits
# for room, as on the PC. Side by side, in a second window of the same
# tmux server and in the same rounds, `less` scrolls a file by one line
# ("j") until its top row shows the next line: the anchor the figures are
# compared with (goal: median and 95th percentile each at most 1.1 times
# less's). Usage: bench/key_latency.sh [BUILD] [COUNT]
set -euo pipefail
build=${1:-build}
count=${2:-50}
. "$(dirname "$0")/tmux_installer.sh"

now_us() { echo $(($(date +%s%N) / 1000)); }

# Sends key $1 and prints the microseconds until row $2 contains $3.
latency() {
  local start
  start=$(now_us)
  keys "$1"
  wait_row "$2" "$3" 10
  echo $(($(now_us) - start))
}

# The same for less in window 1: sends "j" and waits until its top row
# shows line $1.
less_row() { tmux_cmd capture-pane -p -N -t :1 | sed -n 1p; }
less_latency() {
  local start deadline=$((SECONDS + 10))
  start=$(now_us)
  tmux_cmd send-keys -t :1 j
  until less_row | grep -qx -- "line $1"; do
    [ $SECONDS -lt $deadline ] || { echo "less never showed line $1" >&2; exit 1; }
  done
  echo $(($(now_us) - start))
}

# Median and 95th percentile of the numbers on stdin, in microseconds.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    p95 = int(NR * 0.95 + 0.999); if (p95 < 1) p95 = 1; if (p95 > NR) p95 = NR
    median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%d %d %d %d\n", NR, median, v[p95], v[NR]
  }'
}

# Prints the median and the 95th percentile of file $2, in ms, and their
# ratios to less's.
summary() {
  local runs median p95 slowest less_median less_p95
  read -r runs median p95 slowest < <(stats <"$2")
  read -r _ less_median less_p95 _ < <(stats <"$work/less")
  awk -v what="$1" -v n="$runs" -v m="$median" -v p="$p95" -v s="$slowest" -v lm="$less_median" -v lp="$less_p95" 'BEGIN {
    printf "%s: %d runs, median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms; against less: median %.2f, 95th percentile %.2f\n", what, n, m / 1000, p / 1000, s / 1000, m / lm, p / lp
  }'
}

start_installer
seq -f "line %.0f" 1 100000 >"$work/lines.txt"
tmux_cmd new-window -d -t :1 "env -i PATH=\"\$PATH\" TERM=\"\$TERM\" LANG=C.UTF-8 LESS= less -S '$work/lines.txt'"
until less_row | grep -qx "line 1"; do sleep 0.02; done
go
wait_row 22 "$valid_drives"
: >"$work/key" && : >"$work/restart" && : >"$work/less"
top=1
for _ in $(seq "$count"); do
  latency d 22 "$drive_not_found" >>"$work/key"
  top=$((top + 1)) && less_latency "$top" >>"$work/less"
  sleep 0.25
  latency Enter 22 "$valid_drives" >>"$work/restart"
  top=$((top + 1)) && less_latency "$top" >>"$work/less"
done
read -r runs median p95 slowest < <(stats <"$work/less")
awk -v n="$runs" -v m="$median" -v p="$p95" -v s="$slowest" 'BEGIN {
  printf "less, j to the next line (anchor): %d runs, median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms\n", n, m / 1000, p / 1000, s / 1000
}'
summary "d to the drive-not-found dialog" "$work/key"
summary "ENTER to the prompt again (restart)" "$work/restart"
