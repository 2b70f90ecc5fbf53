#!/usr/bin/env bash
# Runs the whole-program tests (program.*, daw.*, jack.*) several times in a
# row with the machine kept busy beside them, as a build of another tree
# would: how a new whole-program test is checked before it goes in.
#   scripts/loaded-run.sh [RUNS=5] [ctest regex]
# The build tree must be built (scripts/test.sh, or scripts/build.sh).
# LEDRA_LOAD=build makes the load a real build of a tree of its own
# (build-load) instead of stress-ng on every core. On PipeWire:
# LEDRA_JACK_KIND=pipewire with PipeWire's libjack first in LD_LIBRARY_PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-5}
regex=${2:-'^(program|daw|jack)\.'}

load_pid=
stop_load() { [[ -n "$load_pid" ]] && kill -- -"$load_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap stop_load EXIT

# The load runs in a process group of its own, so all of it stops at the end.
if [[ ${LEDRA_LOAD:-stress} == build ]]; then
  set -m
  (while :; do rm -rf build-load; cmake -S . -B build-load -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build-load --parallel "$(nproc)" >/dev/null || true; done) &
  load_pid=$!
  set +m
else
  command -v stress-ng >/dev/null || { echo "loaded-run: stress-ng is missing (scripts/setup.sh --test)" >&2; exit 1; }
  set -m
  stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
  load_pid=$!
  set +m
fi

for run in $(seq "$runs"); do
  echo "=== loaded run $run of $runs ==="
  kill -0 "$load_pid" || { echo "loaded-run: the load is not running" >&2; exit 1; }
  (cd build && "$root/scripts/with-display.sh" ctest --output-on-failure --no-tests=error --parallel 2 --timeout 600 -R "$regex") || {
    echo "loaded-run: run $run failed" >&2
    exit 1
  }
done
echo "loaded-run: $runs runs passed under load"
