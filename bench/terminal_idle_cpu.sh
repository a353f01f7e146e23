#!/usr/bin/env bash
# Prints the share of a core the installer uses while it waits at the drive
# prompt in an 80x25 tmux pane (the terminal frontend on a real clock, all
# of the process's threads), from /proc/PID/stat over SECONDS. Goal: at most
# 0.2 % of a core. Usage: bench/terminal_idle_cpu.sh [BUILD] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-5}
. "$(dirname "$0")/tmux_installer.sh"

# utime + stime in clock ticks (fields 14 and 15; the command name in
# field 2 holds no blank here): of the process, and of each thread.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
thread_ticks() { for task in /proc/"$pid"/task/*; do echo "${task##*/} $(awk '{ print $14 + $15 }' "$task/stat")"; done; }

start_installer
go
wait_row 22 "$valid_drives"
# Let the start-up settle: the prompt has just been drawn.
sleep 1
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
thread_ticks >"$work/threads_before"
start_ns=$(date +%s%N)
sleep "$seconds"
after=$(cpu_ticks)
thread_ticks >"$work/threads_after"
wall_ns=$(($(date +%s%N) - start_ns))
row 22 | grep -qF "$valid_drives" || { echo "the prompt went away" >&2; exit 1; }
awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v ns="$wall_ns" 'BEGIN {
  wall = ns / 1e9; cpu = ticks / hz
  printf "installer at the drive prompt: %.2f s wall, %.2f s CPU, %.2f %% of a core\n", wall, cpu, 100 * cpu / wall
}'
# The threads in the order they were started: the program, then the
# frontend's renderer and key reader, then the tone queue's.
join "$work/threads_before" "$work/threads_after" | sort -n | awk -v hz="$ticks_per_second" -v ns="$wall_ns" '{
  printf "  thread %d: %.2f s CPU, %.2f %% of a core\n", NR, ($3 - $2) / hz, 100 * ($3 - $2) / hz / (ns / 1e9)
}'
