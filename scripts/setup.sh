#!/usr/bin/env bash
# Installs what the program needs to build and run (scripts/setup.sh), or that
# and what the tests need too (scripts/setup.sh --test). Idempotent: packages
# already present are skipped, the font archives are fetched once.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") with_tests=0 ;;
  --test) with_tests=1 ;;
  *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac

RUN_PACKAGES=(
  # compiler side
  g++ cmake ninja-build pkg-config ccache
  # JUCE and what its modules link
  juce-modules-source libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxcursor-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  # a display where there is none: X server, window manager, its readiness
  # probes, xrandr to give it a real screen's refresh rate
  xvfb xauth openbox wmctrl x11-utils x11-xserver-utils
  # font archives are checked against their published hashes
  openssl
)

TEST_PACKAGES=(
  # sanitizer and fuzzer builds
  clang-14 libclang-rt-14-dev lld-14
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # GUI tests: window tools, screenshots
  xdotool imagemagick
  # real audio without sound hardware
  jackd2 jack-tools sox
  # crashes injected into the real program from outside
  gdb
  # a real DAW driving the program as its Mackie Control surface, headless
  ardour
  # the Windows build: cross compiler, Windows zlib, Wine to run it, and
  # dpkg-dev for the Debian sources of the other target libraries
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools libz-mingw-w64-dev wine wine64 dpkg-dev
)

packages=("${RUN_PACKAGES[@]}")
((with_tests)) && packages+=("${TEST_PACKAGES[@]}")
# fonts come from the npm registry; a machine that already has npm keeps its own
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

apt_get() { apt-get -o DPkg::Lock::Timeout=900 "$@"; }

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable realtime priority; answer it up front
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows build compiles libpng and libjpeg-turbo from Debian's sources,
# which apt-get source only finds with a deb-src entry.
if ((with_tests)) && ! apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Package:'; then
  list=/etc/apt/sources.list.d/ledra-deb-src.sources
  if [[ ! -f $list ]]; then
    echo "setup: adding Debian's source packages ($list)"
    cat >"$list" <<'EOF'
# Source packages, for the target libraries of Ledra's Windows build.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  apt_get update -qq
  apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Package:' || {
    echo "setup: still no Debian source packages after adding $list" >&2
    exit 1
  }
fi

scripts/fetch-fonts.sh
