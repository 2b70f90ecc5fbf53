#!/usr/bin/env bash
# CPU use of the running program as a share of one core, under Xvfb:
#  - idle: the program with its editor open in Audio mode, on a JACK server
#    (dummy driver) delivering silence;
#  - busy: the same window in MCU mode on simulated devices, with a DAW
#    moving all eight strips at 60 meter messages a second each, as a DAW
#    refreshes its meters (the soak harness).
# Target: at most 10 % for both.
#
#   bench/cpu_usage.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
program=$build/src/Ledra_artefacts/Release/Standalone/ledra
harness=$build/bench/ledra_soak

measure() { # pid seconds -> percent of one core
  local pid=$1 span=$2 hz t0 t1
  hz=$(getconf CLK_TCK)
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$span"
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$span" 'BEGIN { printf "%.1f", (b - a) / hz / s * 100 }'
}

run() {
  work=$(mktemp -d)
  export HOME=$work
  export JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
  jack_pid=$!
  jack_wait -w -t 10 >/dev/null

  "$program" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  idle=$(measure "$pid" "$seconds")
  kill -INT "$pid"; wait "$pid" || true
  kill "$jack_pid"; wait "$jack_pid" 2>/dev/null || true

  "$harness" --seconds $((seconds + 6)) --daw-only --meter-rate 60 >/dev/null 2>&1 &
  pid=$!
  sleep 3
  busy=$(measure "$pid" "$seconds")
  wait "$pid" || true
  rm -rf "$work"

  verdict() { awk -v v="$1" 'BEGIN { print (v <= 10.0) ? "ok" : "OVER" }'; }
  echo "cpu idle (Audio mode, silence on JACK): ${idle} % of one core, target 10 %: $(verdict "$idle")"
  echo "cpu busy (MCU mode, all strips moving): ${busy} % of one core, target 10 %: $(verdict "$busy")"
}

export -f measure run
export program harness seconds
exec scripts/with-display.sh bash -c run
