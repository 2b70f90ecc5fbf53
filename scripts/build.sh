#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [build-dir] [cmake options...]
# LEDRA_TARGETS, if set, names the targets to build (all by default).
# Builds are serialised machine-wide (the machine has two cores).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
shift || true

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

exec 9>/tmp/ledra-build.lock
flock 9

if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$dir" -G Ninja "$@"
fi
targets=()
for t in ${LEDRA_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "${LEDRA_JOBS:-$(nproc)}" "${targets[@]}"
