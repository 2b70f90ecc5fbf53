#!/usr/bin/env bash
# CPU use of the real program as a share of one core, from /proc, under Xvfb:
# the median of several runs of each case; fails when it cannot measure.
#
#   bench/cpu_usage.sh [build-dir] [seconds=30] [runs=3]
#
#  - idle: Audio mode, no audio device and no MIDI device (no JACK server);
#  - idle on JACK: Audio mode, the program's input on a JACK server (dummy
#    driver) delivering silence;
#  - busy: Audio mode on JACK, a music-like recording played into the input
#    with jack-play, the preview moving with it.
# Targets: at most 1 % idle (both), at most 3 % busy. Each run starts the
# program with a fresh home and ends it as a user does (Ctrl-C); a program
# that does not start, a JACK server that does not come up, a player that
# stops early or a figure over its target fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measured_program.sh
build=${1:-build}
seconds=${2:-30}
runs=${3:-3}
measured_program cpu_usage "$build" "$@"

# A recording that sounds like music to a meter: a plucked bass line and a
# chord under a tremolo, so the level changes all the time.
sox -n -r 48000 -c 2 "$work/music.wav" synth $((seconds + 20)) pluck A1 pluck E3 sine 440 tremolo 3 70 \
  remix 1,3 2,3 gain -n -3 || fail "cannot make the recording"

jiffies() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start_jack() {
  export JACK_DEFAULT_SERVER="cpu-$$-$RANDOM" JACK_NO_AUDIO_RESERVATION=1
  jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  pids+=("$jack_pid")
  jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not come up"
}

one_run() { # case -> sets result: the share of one core in %
  local case=$1 home pid player= t0 t1 hz
  home=$(mktemp -d "$work/home.XXXX")
  unset JACK_DEFAULT_SERVER
  # with no server named here, the program finds no JACK and no audio device
  [[ $case == idle ]] && export JACK_DEFAULT_SERVER="no-server-$$"
  [[ $case != idle ]] && start_jack

  HOME=$home "$program" >"$work/program.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  program_window "$pid" >/dev/null \
    || fail "the program did not start ($case)"

  if [[ $case != idle ]]; then
    for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -q '^Ledra:in_1$' && break; sleep 0.05; done
    jack_lsp 2>/dev/null | grep -q '^Ledra:in_1$' || fail "the program has no JACK input ($case)"
  fi

  if [[ $case == busy ]]; then
    JACK_PLAY_CONNECT_TO='Ledra:in_%d' jack-play "$work/music.wav" >/dev/null 2>&1 &
    player=$!
    pids+=("$player")
  fi

  sleep 3 # start-up and the first paints are not what is measured
  hz=$(getconf CLK_TCK)
  t0=$(jiffies "$pid") || fail "the program ended ($case)"
  sleep "$seconds"
  t1=$(jiffies "$pid") || fail "the program ended during the measurement ($case)"
  [[ -z "$player" ]] || kill -0 "$player" 2>/dev/null || fail "the recording stopped before the measurement ended"

  stop_pid "$pid"
  [[ -n "$player" ]] && stop_pid "$player"
  [[ $case != idle ]] && stop_pid "$jack_pid"
  result=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / hz / s * 100 }')
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
report() { # name target values...
  local name=$1 target=$2
  shift 2
  local m verdict
  m=$(median "$@")
  verdict=$(awk -v v="$m" -v t="$target" 'BEGIN { print (v <= t) ? "ok" : "OVER" }')
  [[ $verdict == ok ]] || status=1
  echo "cpu $name: median ${m} % of one core (runs: $*), target ${target} %: $verdict"
}

for case in idle idle-jack busy; do
  values=()
  for _ in $(seq "$runs"); do
    one_run "$case"
    values+=("$result")
  done
  case $case in
    idle) report "idle (Audio mode, no devices)" 1 "${values[@]}" ;;
    idle-jack) report "idle (Audio mode, silence on JACK)" 1 "${values[@]}" ;;
    busy) report "busy (Audio mode, music on JACK, preview moving)" 3 "${values[@]}" ;;
  esac
done

exit $status
