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
  g++ cmake ninja-build pkg-config ccache patch
  # JUCE and what its modules link
  juce-modules-source libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxcursor-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  # a display where there is none: X server, window manager, its readiness
  # probes, xrandr to give it a real screen's refresh rate
  xvfb xauth openbox wmctrl x11-utils x11-xserver-utils
  # the program's icon is drawn as SVG and rasterised by the build
  librsvg2-bin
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
  # real audio without sound hardware, on jackd2 and on PipeWire's JACK
  jackd2 jack-tools sox
  pipewire pipewire-bin pipewire-jack wireplumber dbus
  # crashes injected into the real program from outside; a busy machine
  # for the loaded runs (scripts/loaded-run.sh)
  gdb stress-ng
  # a real DAW driving the program as its Mackie Control surface, headless
  ardour
  # the Windows build: cross compiler, Windows zlib, Wine to run it, and
  # dpkg-dev for the Debian sources of the other target libraries
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools libz-mingw-w64-dev wine wine64 dpkg-dev
  # the release packages (scripts/package.sh) and their checks: the Windows
  # installer, the Debian package's checker and validators, icon resources
  nsis lintian desktop-file-utils appstream icoutils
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
# which apt-get source only finds with a deb-src entry. Where there is none
# that works, ours repeats the machine's own entries for Debian's archive
# (its mirror, proxy address, keyring) with the source type; entries that
# work are left as they are.
# grep reads to the end: with -q, apt-cache could die of SIGPIPE and pipefail say no.
has_sources() { apt-cache showsrc libpng1.6 2>/dev/null | grep '^Package:' >/dev/null; }
if ((with_tests)) && ! has_sources; then
  ours=/etc/apt/sources.list.d/ledra-deb-src.sources
  # apt knows which entries are Debian's from their Release files, so from
  # the first update on.
  entries=$(scripts/deb-src-entries.sh "$ours")
  if [[ -z $entries ]]; then
    apt_get update -qq
    entries=$(scripts/deb-src-entries.sh "$ours")
  fi
  [[ -n $entries ]] || {
    echo "setup: no apt entry of Debian's archive to take source packages from" >&2
    exit 1
  }
  echo "setup: adding Debian's source packages ($ours)"
  printf '%s\n' "# Source packages for Ledra's Windows build, from this machine's Debian entries (scripts/setup.sh)." \
    "$entries" >"$ours"
  apt_get update -qq
  has_sources || {
    echo "setup: still no Debian source packages after adding $ours" >&2
    exit 1
  }
fi

scripts/fetch-fonts.sh
