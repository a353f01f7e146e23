#!/usr/bin/env bash
# ensure_deps.sh [build] [test] [deb]: installs the Debian packages that the
# named targets need, when they are missing: with apt-get as root, otherwise
# by printing the one line to run. No target named: build.
#   build  building and running the kit (make, make demo, make install)
#   test   the tests, the sanitizer build, the fuzzers and the benchmarks
#   deb    making and checking the Debian packages (make deb)
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config make
  libpng-dev zlib1g-dev libsixel-dev
  # The window and the sound card; the window's PC font.
  libsdl2-dev console-data
  # Packs and unpacks the program modules (KORVANTA.EXE, KORVANTA.OVL).
  liblzma-dev
  # The man pages, turned into roff at build time.
  scdoc
)
test_packages=(
  clang libclang-rt-14-dev
  # The house style of the C++ files (.clang-format), checked in make test.
  clang-format
  # lld links the test builds of make test.
  lld
  libgtest-dev libgmock-dev libvterm-dev
  tmux
  # The key-latency benchmark's anchor: less scrolling in the same tmux.
  less
  # An X server for the window's tests; man for rendering the man pages.
  xvfb man-db
  # The window's tests and benchmarks read the server's pixels (Xlib) and
  # type into the window as a person's tools do.
  libx11-dev xdotool
  # tic compiles the terminfo entries of the cursor-addressing tests.
  ncurses-bin
  # GNU time: the peak RSS in bench/installation.sh.
  time
  # The web frontend's browser tests: Debian's Chromium driven by node.
  chromium nodejs
  # Diskette and disk images the kit did not write (mkfs.fat, mcopy), and
  # the checks of the one it writes (fsck.fat, mdir).
  dosfstools mtools
)
deb_packages=(
  # CPack's DEB generator takes the dependencies from dpkg-shlibdeps.
  dpkg-dev file lintian
)

[ $# -eq 0 ] && set -- build
packages=()
browser_tests=false
need_npm=false
for target in "$@"; do
  case $target in
    build) packages+=("${build_packages[@]}") ;;
    test) packages+=("${test_packages[@]}"); browser_tests=true; need_npm=true ;;
    # The test packages alone and the browser tests' node packages alone, so
    # that `make test` fetches the latter while it builds.
    test-packages) packages+=("${test_packages[@]}"); need_npm=true ;;
    browser) browser_tests=true; need_npm=true ;;
    deb) packages+=("${deb_packages[@]}") ;;
    *) echo "ensure_deps.sh: unknown target '$target' (build, test, test-packages, browser or deb)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Debian's nodejs comes without npm (its own package); some nodejs builds
# carry npm inside.
if $need_npm && ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

# The browser tests' puppeteer-core, from the lockfile, without a browser
# of its own (they use Debian's Chromium).
install_browser_driver() {
  $browser_tests || return 0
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

# Other installs may hold the package lock for a while: wait for it.
apt_options=(-o DPkg::Lock::Timeout=600)
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get "${apt_options[@]}" update -qq
  apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
  install_browser_driver
else
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get ${apt_options[*]} install -y ${missing[*]}" >&2
  exit 1
fi
