#!/usr/bin/env bash
# The window frontend at a blinking prompt: the installer at the drive
# prompt (its cursor blinks) in an SDL window on an Xvfb server of its own,
# over SECONDS. Prints the share of a core of the installer (all threads)
# and of its X server, which does the drawing the window asks for, both in
# nanoseconds from /proc/PID/task/*/schedstat (the 10 ms ticks of
# /proc/PID/stat make a few ticks over half a minute, too coarse here), and
# their sum as a ratio of the goal: at most 0.5 % of a core together.
# Usage: bench/window_idle_cpu.sh [BUILD] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool (Debian: ${tool,,}) is missing" >&2; exit 1; }
done

# Nanoseconds on a CPU of all of process $1's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%.0f\n", ns }'; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_window_idle_XXXXXX")
window_pid=
xvfb_pid=
stop_all() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT

# An X server of its own; it writes its display number once it takes clients.
Xvfb -displayfd 1 -screen 0 1400x1100x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

cp -r "$build/dist" "$work/diskette"
mkdir -p "$work/prefix"
installer=$(cd "$build/bin" && pwd)/korvanta-installer
(
  cd "$work/diskette"
  exec env -i PATH="$PATH" HOME="$work" LANG=C.UTF-8 DISPLAY=":$display" SDL_VIDEODRIVER=x11 \
    DBUS_SESSION_BUS_ADDRESS=disabled: KORVANTA_FRONTEND=window KORVANTA_PREFIX="$work/prefix" \
    "$installer" </dev/null >/dev/null 2>"$work/window_err"
) &
window_pid=$!

# The installer reads no keys before the drive prompt and is there within
# milliseconds of its start; its window is up once the server knows it by
# its title. Then two seconds to settle.
DISPLAY=":$display" timeout 20 xdotool search --sync --name '^KORVANTA$' >/dev/null ||
  { echo "the window never came up:" >&2; cat "$work/window_err" >&2; exit 1; }
sleep 2
kill -0 "$window_pid" 2>/dev/null || { echo "the window's installer ended:" >&2; cat "$work/window_err" >&2; exit 1; }

window_before=$(cpu_ns "$window_pid")
server_before=$(cpu_ns "$xvfb_pid")
start_ns=$(date +%s%N)
sleep "$seconds"
window_after=$(cpu_ns "$window_pid")
server_after=$(cpu_ns "$xvfb_pid")
wall_ns=$(($(date +%s%N) - start_ns))
kill -0 "$window_pid" 2>/dev/null || { echo "the window's installer ended" >&2; exit 1; }

awk -v w=$((window_after - window_before)) -v x=$((server_after - server_before)) -v ns="$wall_ns" 'BEGIN {
  wall = ns / 1e9
  wc = w / 1e9; xc = x / 1e9
  share = 100 * (wc + xc) / wall
  printf "installer in the window at the drive prompt, %.2f s wall:\n", wall
  printf "  window (installer):   %.3f s CPU, %.3f %% of a core\n", wc, 100 * wc / wall
  printf "  its X server (Xvfb):  %.3f s CPU, %.3f %% of a core\n", xc, 100 * xc / wall
  printf "  together:             %.3f %% of a core\n", share
  printf "  together / goal of 0.5 %% of a core: %.2f\n", share / 0.5
}'
