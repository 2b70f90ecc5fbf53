# Sourced by the scripts that measure the real program under Xvfb: the
# program of a build tree, the script run again under a display of its own,
# a work folder and the processes started, all ended when the script ends.
#   measured_program NAME BUILD-DIR "$@"  sets program, work and pids;
#                                         fail and stop_pid are defined
source "$(dirname "${BASH_SOURCE[0]}")/../tests/scripts/program_window.sh"

measured_program() { # name build-dir script-arguments...
  local name=$1 build=$2
  shift 2
  program=$PWD/$build/src/Ledra_artefacts/Release/Standalone/ledra
  [[ -x "$program" ]] || { echo "$name: no program at $program (build it first)" >&2; exit 1; }

  if [[ -z "${LEDRA_MEASURE_DISPLAY:-}" ]]; then
    export LEDRA_MEASURE_DISPLAY=1
    exec scripts/with-display.sh "$0" "$@"
  fi

  measured_name=$name
  work=$(mktemp -d)
  pids=()
  trap measured_cleanup EXIT
}

measured_cleanup() {
  for p in "${pids[@]}"; do kill -INT "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do timeout 5 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}

fail() { echo "$measured_name: FAILED: $*" >&2; exit 1; }

stop_pid() {
  kill -INT "$1" 2>/dev/null || true
  timeout 10 tail --pid="$1" -f /dev/null 2>/dev/null || kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
