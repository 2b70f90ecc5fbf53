#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [build-dir] [cmake options...]
# The options are applied to a tree that exists too.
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

# Options given are applied whenever they differ from those the tree was last
# configured with (a tree made by another command, or an older checkout, may
# have been set up otherwise); a tree given none keeps its own. Configuring
# makes the embedded resources anew, and so a relink: only when needed. A
# configure that was cut short is made again.
record=$dir/configured-with
if [[ ! -f "$dir/CMakeCache.txt" || ! -f "$dir/build.ninja" ]] || { (($#)) && [[ "$*" != "$(cat "$record" 2>/dev/null)" ]]; }; then
  rm -f "$record"
  cmake -S . -B "$dir" -G Ninja "$@"
  if (($#)); then echo "$*" >"$record"; fi
fi
targets=()
for t in ${LEDRA_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "${LEDRA_JOBS:-$(nproc)}" "${targets[@]}"
