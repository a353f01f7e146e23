#!/usr/bin/env bash
# Prints how long the terminal takes from a key to the changed screen: at
# the installer's drive prompt in an 80x25 tmux pane, "d" (a drive that is
# not there) until the message row shows the drive-not-found dialog, then
# ENTER until the prompt is back (a restart, which checks all seventeen
# files again), COUNT times each. Side by side, in a second window of the
# same tmux server and in the same rounds, `less` scrolls a file by one
# line ("j") until its top row shows the next line: the anchor the figures
# are compared with (goal: median and 95th percentile each at most 1.5
# times less's).
#
# Every look goes through one tmux control-mode client that the script
# holds open (no process per look): the key goes in with send-keys, and
# the time stops at the pane's %output notification after which the row,
# asked for with capture-pane through the same client, shows the change.
# So the figures are tmux's delivery of the key, the program's answer and
# tmux's reading of it, for both sides alike. The dialog starts the signal
# tune (about 216 ms); each round lets it finish before the next, since
# tunes queued faster than they play fill the tone queue and the next one
# waits for room, as on the PC. Usage: bench/key_latency.sh [BUILD] [COUNT]
set -euo pipefail
build=${1:-build}
count=${2:-50}
. "$(dirname "$0")/tmux_installer.sh"

# The control client: commands go to ${control[1]}, its lines come from
# ${control[0]}.
open_control() {
  coproc control { tmux_cmd -C attach-session -t 0 2>/dev/null; }
  reply   # the attach's own
}
send() { printf '%s\n' "$1" >&"${control[1]}"; }

# Reads up to the end of the next command's reply, into $reply. An %output
# of pane $watched that comes first sets $output_at to its arrival time.
reply() {
  local line
  reply=""
  while IFS= read -r line <&"${control[0]}"; do
    case $line in
      "%begin "*) break ;;
      "%output $watched "*) output_at=$EPOCHREALTIME ;;
    esac
  done
  while IFS= read -r line <&"${control[0]}"; do
    case $line in
      "%end "* | "%error "*) return ;;
    esac
    reply+=$line$'\n'
  done
}

# Row $2 (1-based) of pane $1 (a tmux target), into $reply.
ask_row() {
  send "capture-pane -p -N -t $1 -S $(($2 - 1)) -E $(($2 - 1))"
  reply
}

us() { echo "${1/./}"; }

# Sends key $3 to target $2 (pane id $1) and prints the microseconds from
# the send to the %output after which row $4 contains $5.
latency() {
  local pane=$1 target=$2 key=$3 at=$4 text=$5 start line deadline=$((SECONDS + 10))
  watched=$pane
  output_at=""
  start=$EPOCHREALTIME
  send "send-keys -t $target $key"
  reply
  while :; do
    if [ -z "$output_at" ]; then
      IFS= read -r -t 10 line <&"${control[0]}" || { echo "no output from $target" >&2; exit 1; }
      case $line in "%output $pane "*) output_at=$EPOCHREALTIME ;; *) continue ;; esac
    fi
    local seen=$output_at
    output_at=""
    ask_row "$target" "$at"
    if [[ $reply == *"$text"* ]]; then
      echo $(($(us "$seen") - $(us "$start")))
      return
    fi
    [ $SECONDS -lt $deadline ] || { echo "row $at of $target never showed: $text" >&2; exit 1; }
  done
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
    printf "%s: %d runs, median %.2f ms, 95th percentile %.2f ms, slowest %.2f ms; against less: median %.2f, 95th percentile %.2f\n", what, n, m / 1000, p / 1000, s / 1000, m / lm, p / lp
  }'
}

# The pane id of target $1, into $reply.
ask_pane_id() {
  send "display-message -p -t $1 '#{pane_id}'"
  reply
  reply=${reply%$'\n'}
}

start_installer
seq -f "line %.0f" 1 100000 >"$work/lines.txt"
tmux_cmd new-window -d -t :1 "env -i PATH=\"\$PATH\" TERM=\"\$TERM\" LANG=C.UTF-8 LESS= less -S '$work/lines.txt'"
go
wait_row 22 "$valid_drives"
watched=none
open_control
ask_pane_id :0 && installer_pane=$reply
ask_pane_id :1 && less_pane=$reply
deadline=$((SECONDS + 10))
until ask_row :1 1 && [[ $reply == "line 1"$'\n' || $reply == "line 1 "* ]]; do
  [ $SECONDS -lt $deadline ] || { echo "less never showed line 1" >&2; exit 1; }
  sleep 0.02
done
: >"$work/key" && : >"$work/restart" && : >"$work/less"
top=1
for _ in $(seq "$count"); do
  latency "$installer_pane" :0 d 22 "$drive_not_found" >>"$work/key"
  top=$((top + 1)) && latency "$less_pane" :1 j 1 "line $top" >>"$work/less"
  sleep 0.25
  latency "$installer_pane" :0 Enter 22 "$valid_drives" >>"$work/restart"
  top=$((top + 1)) && latency "$less_pane" :1 j 1 "line $top" >>"$work/less"
done
send "detach-client"
read -r runs median p95 slowest < <(stats <"$work/less")
awk -v n="$runs" -v m="$median" -v p="$p95" -v s="$slowest" 'BEGIN {
  printf "less, j to the next line (anchor): %d runs, median %.2f ms, 95th percentile %.2f ms, slowest %.2f ms\n", n, m / 1000, p / 1000, s / 1000
}'
summary "d to the drive-not-found dialog" "$work/key"
summary "ENTER to the prompt again (restart)" "$work/restart"
