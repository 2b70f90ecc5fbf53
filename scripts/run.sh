#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it. On a machine
# without a display it runs under Xvfb with a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build -DLEDRA_BUILD_TESTS=OFF -DLEDRA_BUILD_BENCH=OFF >/dev/null
exec scripts/with-display.sh build/src/Ledra_artefacts/Release/Standalone/ledra
