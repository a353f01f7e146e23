#!/usr/bin/env bash
# The window frontend at a blinking prompt against the terminal frontend at
# the same prompt, side by side over the same SECONDS: two installers at
# the drive prompt (its cursor blinks), one in an SDL window on an Xvfb
# server of its own, one in an 80x25 tmux pane. Prints each one's share of
# a core (all threads, in nanoseconds from /proc/PID/task/*/schedstat: the
# 10 ms ticks of /proc/PID/stat make a few ticks over half a minute, too
# coarse for a ratio of two such figures) and the window's as a ratio of
# the terminal's. Goals: at most 2 times the terminal's, at most 0.5 % of a
# core. RENDER names SDL's render driver for the window (default: SDL's
# own choice; the window tests use software).
# Usage: bench/window_idle_cpu.sh [BUILD] [SECONDS] [RENDER]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
render=${3:-}
. "$(dirname "$0")/tmux_installer.sh"
command -v Xvfb >/dev/null || { echo "Xvfb (Debian: xvfb) is missing" >&2; exit 1; }

# Nanoseconds on a CPU of all of process $1's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%.0f\n", ns }'; }

window_pid=
xvfb_pid=
stop_all() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  stop_installer
}

start_installer
trap stop_all EXIT
go

# An X server of its own; it writes its display number once it takes clients.
Xvfb -displayfd 1 -screen 0 1400x1100x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

cp -r "$build/dist" "$work/window_diskette"
mkdir -p "$work/window_prefix"
installer=$(cd "$build/bin" && pwd)/korvanta-installer
(
  cd "$work/window_diskette"
  exec env -i PATH="$PATH" HOME="$work" LANG=C.UTF-8 DISPLAY=":$display" SDL_VIDEODRIVER=x11 \
    ${render:+SDL_RENDER_DRIVER="$render"} ${render:+SDL_FRAMEBUFFER_ACCELERATION=0} DBUS_SESSION_BUS_ADDRESS=disabled: \
    KORVANTA_FRONTEND=window KORVANTA_PREFIX="$work/window_prefix" "$installer" </dev/null >/dev/null 2>"$work/window_err"
) &
window_pid=$!

wait_row 22 "$valid_drives"
# The window's installer reads no keys: it reaches the same prompt on its
# own. Both settle for two seconds after it.
sleep 2
kill -0 "$window_pid" 2>/dev/null || { echo "the window's installer ended:" >&2; cat "$work/window_err" >&2; exit 1; }

terminal_before=$(cpu_ns "$pid")
window_before=$(cpu_ns "$window_pid")
start_ns=$(date +%s%N)
sleep "$seconds"
terminal_after=$(cpu_ns "$pid")
window_after=$(cpu_ns "$window_pid")
wall_ns=$(($(date +%s%N) - start_ns))
row 22 | grep -qF "$valid_drives" || { echo "the terminal's prompt went away" >&2; exit 1; }
kill -0 "$window_pid" 2>/dev/null || { echo "the window's installer ended" >&2; exit 1; }

awk -v t=$((terminal_after - terminal_before)) -v w=$((window_after - window_before)) \
    -v ns="$wall_ns" -v render="${render:-SDL default}" 'BEGIN {
  wall = ns / 1e9
  tc = t / 1e9; wc = w / 1e9
  printf "installer at the drive prompt, %.2f s wall:\n", wall
  printf "  terminal (tmux):           %.3f s CPU, %.3f %% of a core\n", tc, 100 * tc / wall
  printf "  window (Xvfb, %s): %.3f s CPU, %.3f %% of a core\n", render, wc, 100 * wc / wall
  if (t > 0) printf "  window / terminal: %.2f\n", w / t; else printf "  window / terminal: (terminal used no measurable CPU)\n"
}'
