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
  # The web frontend's server; its browser tests: Chromium driven by node.
  libcivetweb-dev chromium nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Debian's nodejs comes without npm (its own package); some nodejs builds
# carry npm inside.
command -v npm >/dev/null 2>&1 || missing+=(npm)

# The browser tests' puppeteer-core, from the lockfile, without a browser
# of its own (they use Debian's Chromium).
install_browser_driver() {
  local folder
  folder="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
     [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
    echo "Installing the browser tests' node packages (npm ci in tests/web)"
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_browser_driver
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Other builds may run apt at the same moment: wait for its lock.
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
  install_browser_driver
else
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
