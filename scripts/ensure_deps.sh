#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing: with apt-get as root, otherwise by printing the one line to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libinih-dev libsixel-dev libvterm-dev
  # Packs and unpacks the program modules (KORVANTA.EXE, KORVANTA.OVL).
  liblzma-dev
  tmux
  # tic compiles the terminfo entries of the cursor-addressing tests.
  ncurses-bin
  # GNU time: the peak RSS in bench/installation.sh.
  time
  # The window and the sound card; the window's PC font; an X server for its tests.
  libsdl2-dev console-data xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Other builds may run apt at the same moment: wait for its lock.
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
