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
# for room, as on the PC. Usage: bench/key_latency.sh [BUILD] [COUNT]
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

# Prints the median and the 95th percentile of the numbers on stdin, in ms.
summary() {
  sort -n | awk -v what="$1" '{ v[NR] = $1 } END {
    p95 = int(NR * 0.95 + 0.999); if (p95 < 1) p95 = 1; if (p95 > NR) p95 = NR
    median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s: %d runs, median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms\n", what, NR, median / 1000, v[p95] / 1000, v[NR] / 1000
  }'
}

start_installer
go
wait_row 22 "$valid_drives"
: >"$work/key" && : >"$work/restart"
for _ in $(seq "$count"); do
  latency d 22 "$drive_not_found" >>"$work/key"
  sleep 0.25
  latency Enter 22 "$valid_drives" >>"$work/restart"
done
summary "d to the drive-not-found dialog" <"$work/key"
summary "ENTER to the prompt again (restart)" <"$work/restart"
