#!/usr/bin/env bash
# Installs everything the build, the program and the tests need. Idempotent:
# packages already present are skipped, the font archives are fetched once.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # compiler side
  g++ cmake ninja-build pkg-config ccache clang-14 libclang-rt-14-dev lld-14
  # JUCE and what its modules link
  juce-modules-source libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxcursor-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # GUI tests: X server, window manager, window tools, screenshots
  xvfb xauth openbox wmctrl xdotool imagemagick x11-utils
  # real audio without sound hardware
  jackd2 jack-tools sox
  # font archives are checked against their published hashes
  openssl
)
# fonts come from the npm registry; a machine that already has npm keeps its own
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable realtime priority; answer it up front
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

scripts/fetch-fonts.sh
