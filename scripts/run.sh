#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it. On a machine
# without a display it runs under Xvfb with a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# Only the program is built. A build tree the test command made keeps its
# options (so the tests are not rebuilt afterwards); a new one builds
# without tests and benchmarks, which need more than this set-up installs.
options=()
[[ -f build/CMakeCache.txt ]] || options=(-DLEDRA_BUILD_TESTS=OFF -DLEDRA_BUILD_BENCH=OFF)
LEDRA_TARGETS=Ledra_Standalone scripts/build.sh build "${options[@]}" >/dev/null
exec scripts/with-display.sh build/src/Ledra_artefacts/Release/Standalone/ledra
