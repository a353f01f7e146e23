#!/usr/bin/env bash
# The whole journey of a person who got the kit on a diskette: the installer
# runs in the distribution folder (drive A:), installs onto C: of a fresh demo
# machine under build/demo, and then the command interpreter's prompt opens at
# C:\, where typing KORVANTA starts the kit as the success screen says.
# Without a terminal the same journey runs headless with a built-in key
# script, and every transcript is printed.
set -euo pipefail
# In a browser one page follows the whole demo: the installer's session and
# the prompt's serve on one listening socket with the same token, and the
# page picks the second up by itself. The demo holds the socket from start
# to end (perl, which Debian always has, makes it and runs this script
# again with it), so the port is never free between the two programs and
# no other program can take it, and the page's token with it.
if [ "${KORVANTA_FRONTEND:-}" = web ] && [ -z "${KORVANTA_WEB_LISTENER_FD:-}" ]; then
  exec perl -MSocket -MFcntl -e '
    my ($host, $port) = split /:/, ($ENV{KORVANTA_WEB_ADDRESS} || "127.0.0.1:0");
    socket(my $listener, PF_INET, SOCK_STREAM, 0) or die "demo: no socket: $!\n";
    setsockopt($listener, SOL_SOCKET, SO_REUSEADDR, 1);
    bind($listener, pack_sockaddr_in($port, inet_aton($host))) && listen($listener, SOMAXCONN)
      or die "demo: cannot listen at $host:$port: $!\n";
    fcntl($listener, F_SETFD, 0) or die "demo: $!\n";
    $ENV{KORVANTA_WEB_LISTENER_FD} = fileno($listener);
    exec { $ARGV[0] } @ARGV or die "demo: $!\n";' bash "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
# KORVANTA_DEMO_PREFIX puts the demo machine elsewhere (the tests do).
prefix="${KORVANTA_DEMO_PREFIX:-$build/demo}"

rm -rf "$prefix"
mkdir -p "$prefix/drive_c"
export KORVANTA_PREFIX="$prefix"
export KORVANTA_DRIVE_A="$build/dist"
unset KORVANTA_DRIVE_C KORVANTA_MACHINE_FD

if [ "${KORVANTA_FRONTEND:-}" = web ]; then
  if [ -z "${KORVANTA_WEB_TOKEN:-}" ]; then
    KORVANTA_WEB_TOKEN=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export KORVANTA_WEB_TOKEN
  fi
  echo "Open the address below in a browser; the same page shows the installer and then the prompt."
fi

# The prompt, in C:\ of the demo machine, with the hint as its first line.
# Left by EXIT, it ends with the status of the command before (as a shell
# does): 0, or 1 when that command failed, such as a typo. Either is a demo
# that ended normally; any other status is the session's own end (a
# refused setting 2, the key input or the window closed 3, a signal
# 128 + its number) and is passed on.
prompt() {  # prompt [KORVANTA-COMMAND ARGUMENT...]
  local status=0
  (cd "$prefix/drive_c" && "$build/bin/korvanta-command" "$@") || status=$?
  if [ "$status" -gt 1 ]; then exit "$status"; fi
  return 0
}

# A person at a terminal, in a window or in a browser takes the journey
# with their own keys.
if [ "${KORVANTA_FRONTEND:-}" = window ] || [ "${KORVANTA_FRONTEND:-}" = web ] || { [ -t 0 ] && [ -t 1 ]; }; then
  (cd "$build/dist" && "$build/bin/korvanta-installer")
  if [ ! -f "$prefix/drive_c/KORVANTA.BAT" ]; then
    echo "The installation did not finish; the demo ends here."
    exit 0
  fi
  # The hint stands on the prompt's own screen, where the person looks; while
  # a title picture waits for a key, the terminal's or window's title says so.
  prompt "/K ECHO Type KORVANTA to start the kit, EXIT to leave."
else
  export KORVANTA_FRONTEND=headless
  echo "### The installer, in the distribution folder (drive A:)"
  # The drive prompt: C; the introduction page: Enter; the end screen: any key.
  (cd "$build/dist" && echo "c Enter x" | "$build/bin/korvanta-installer")
  echo "### The prompt at C:\\, typing KORVANTA"
  # The starter's pictures need no key; the demo main module waits twice.
  echo "K O R V A N T A Enter x x E X I T Enter" | prompt
fi
