#!/usr/bin/env bash
# Prints the bytes the terminal receives for a whole installation (keys
# c Enter x in an 80x25 tmux pane with true colour) against a full redraw
# of every frame the frontend presented. The pane's output is recorded with
# tmux pipe-pane; the frontend's own count comes from KORVANTA_TERMINAL_STATS.
# Usage: bench/terminal_bytes.sh [BUILD]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/tmux_installer.sh"

start_installer KORVANTA_TERMINAL_STATS=@WORK@/stats
tmux_cmd pipe-pane -t 0 -o "cat >> '$work/pty'"
go
wait_row 7 "$drive_prompt"
keys c
wait_row 9 "$introduction"
keys Enter
wait_row 24 "$end_screen" 120
keys x
wait_file "$work/ended"
tmux_cmd pipe-pane -t 0
wait_file "$work/stats"

read -r frames text_frames frame_bytes full_bytes < <(
  sed -E 's/[a-z_]+=//g' "$work/stats" | awk '{f += $1; t += $2; b += $3; r += $4} END {print f, t, b, r}')
pty_bytes=$(wc -c <"$work/pty")
awk -v frames="$frames" -v text="$text_frames" -v bytes="$frame_bytes" -v full="$full_bytes" -v pty="$pty_bytes" 'BEGIN {
  mean = text > 0 ? full / text : 0
  printf "frames presented: %d (%d text frames)\n", frames, text
  printf "bytes of those frames: %d\n", bytes
  printf "bytes the terminal received in all (set-up and restore included): %d\n", pty
  printf "a full redraw of every frame: %d bytes (%d frames x %.0f bytes on average)\n", full, text, mean
  printf "ratio full redraw / frames written: %.1f\n", (bytes > 0 ? full / bytes : 0)
}'
