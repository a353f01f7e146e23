#!/usr/bin/env bash
# Prints how long the window frontend takes from a key to the changed
# window: the installer on an Xvfb display of its own, "d" at the drive
# prompt (the drive-not-found dialog) and ENTER (the prompt again), COUNT
# times each, the key sent with xdotool and the change seen by
# x_window_watch reading the window's pixels until they show a look the
# window did not show before the key was sent (the send time goes to the
# watcher, so neither a change before the key nor a blink after it is
# taken for the key's answer); so it includes one xdotool start with its
# key press (its release comes after) and one read (about a millisecond),
# as the page's figure includes its DevTools calls.
# The last line, "median_ms N", is for bench/web_figures.sh.
# Usage: bench/window_key_latency.sh [BUILD] [COUNT]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_window_bench_XXXXXX")
display=":$((200 + RANDOM % 300))"
cleanup() {
  [ -n "${installer_pid:-}" ] && kill "$installer_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done 2>/dev/null || sleep 1

cp -r "$build/dist" "$work/diskette"
mkdir -p "$work/prefix/drive_c"
(cd "$work/diskette" && KORVANTA_FRONTEND=window KORVANTA_PREFIX="$work/prefix" SDL_AUDIODRIVER=dummy \
   exec "$build/bin/korvanta-installer" >/dev/null 2>&1) &
installer_pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --name '^KORVANTA$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window came up" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 2

watch="$build/bench/x_window_watch"
now_us() { echo $(($(date +%s%N) / 1000)); }
: >"$work/times"
for _ in $(seq "$count"); do
  for key in d Return; do
    rm -f "$work/watch" "$work/sent" && mkfifo "$work/watch" "$work/sent"
    "$watch" "$window" <"$work/sent" >"$work/watch" &
    watcher=$!
    exec 6>"$work/sent" 5<"$work/watch"
    read -r ready <&5 || true
    [ "$ready" = ready ] || { echo "x_window_watch did not start" >&2; exit 1; }
    # The watcher learns the window at rest meanwhile: longer than a whole
    # blink cycle of the characters (32 frames), and the previous key's
    # dialog tune (about 216 ms) plays out.
    sleep 0.6
    start=$(now_us)
    echo "$start" >&6
    xdotool keydown "$key"
    read -r seen <&5 || true
    xdotool keyup "$key"
    exec 5<&- 6>&-
    wait "$watcher" || { echo "the window did not change after $key" >&2; exit 1; }
    echo $((seen - start)) >>"$work/times"
  done
done
awk '{ printf "ms %.2f\n", $1 / 1000 }' "$work/times"
sort -n "$work/times" | awk '{ v[NR] = $1 } END {
  p95 = int(NR * 0.95 + 0.999); if (p95 > NR) p95 = NR
  median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "window, key to changed window: %d runs, median %.1f ms, 95th percentile %.1f ms\n", NR, median / 1000, v[p95] / 1000
  printf "median_ms %.2f\n", median / 1000
}'
