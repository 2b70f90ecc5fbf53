#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build -DLEDRA_BUILD_TESTS=ON -DLEDRA_BUILD_BENCH=ON

cd build
../scripts/with-display.sh ctest --output-on-failure --parallel 2 --timeout 300
