# Shared by the terminal measurements: the installer in a tmux pane of
# 80x25 on a tmux server of its own (socket in a temporary folder, no
# configuration read), on a fresh copy of the sample distribution, with
# drive C: under a prefix of its own. Source it; set `build` first.
#
#   start_installer [VARIABLE=VALUE...]   starts it in $work, waiting for go
#                                         (@WORK@ in a value stands for $work)
#   go                                    lets it run; sets $pid, the installer's
#   row N                                 prints row N of the pane
#   wait_row N TEXT [SECONDS]             waits until row N contains TEXT
#   keys KEY...                           tmux send-keys
#   stop_installer                        kills the server, removes $work

tmux_cmd() { tmux -f /dev/null -u -S "$work/tmux.socket" "$@"; }

start_installer() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta_bench_XXXXXX")
  trap stop_installer EXIT
  cp -r "$build/dist" "$work/diskette"
  mkdir -p "$work/prefix"
  local installer
  installer=$(cd "$build/bin" && pwd)/korvanta-installer
  # The pane's program waits for "go", so a pipe-pane can be set up first.
  {
    echo "cd '$work/diskette' || exit 1"
    echo "while [ ! -e '$work/go' ]; do sleep 0.02; done"
    # exec keeps the process: the installer's id is this shell's.
    echo "echo \$\$ > '$work/pid.part' && mv '$work/pid.part' '$work/pid'"
    printf 'exec env -i PATH="$PATH" TERM="$TERM" LANG=C.UTF-8 HOME=%q COLORTERM=truecolor KORVANTA_PREFIX=%q' \
      "$work" "$work/prefix"
    for setting in "$@"; do printf ' %q' "${setting//@WORK@/$work}"; done
    printf ' %q\n' "$installer"
  } >"$work/run.sh"
  unset TMUX
  tmux_cmd new-session -d -x 80 -y 25 "bash '$work/run.sh'; touch '$work/ended'; sleep 60"
}

go() {
  touch "$work/go"
  wait_file "$work/pid"
  pid=$(cat "$work/pid")
}

row() { tmux_cmd capture-pane -p -N -t 0 | sed -n "${1}p"; }

wait_row() {
  local deadline=$((SECONDS + ${3:-20}))
  until row "$1" | grep -qF -- "$2"; do
    if [ $SECONDS -ge $deadline ]; then
      echo "row $1 never showed: $2" >&2
      tmux_cmd capture-pane -p -t 0 >&2
      exit 1
    fi
  done
}

wait_file() {
  local deadline=$((SECONDS + ${2:-20}))
  until [ -e "$1" ]; do
    if [ $SECONDS -ge $deadline ]; then
      echo "no $1" >&2
      exit 1
    fi
    sleep 0.02
  done
}

keys() { tmux_cmd send-keys -t 0 "$@"; }

stop_installer() {
  if [ -n "${work:-}" ] && [ -d "$work" ]; then
    tmux_cmd kill-server 2>/dev/null || true
    rm -rf "$work"
  fi
}

# Texts the installer's screens show (UTF-8, as the terminal shows them).
drive_prompt="Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :"
valid_drives="Festplatten sind C:, D:, E: und F:"
drive_not_found="Festplatte nicht gefunden !"
introduction="Dieses Installationsprogramm"
end_screen="eine beliebige Taste"
