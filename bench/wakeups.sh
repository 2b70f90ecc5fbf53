#!/usr/bin/env bash
# Where the idle program's wake-ups come from: each thread's wake-ups a second
# (context switches, from /proc) and its share of one core, under Xvfb.
#
#   bench/wakeups.sh [build-dir] [seconds=10]
#
#  - shown: Audio mode, no audio device and no MIDI device, the window shown;
#  - minimised: the same, the window minimised;
#  - shown on JACK: Audio mode, silence arriving at the input from a JACK
#    server (dummy driver).
# Prints one table per case; fails when it cannot measure.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measured_program.sh
build=${1:-build}
seconds=${2:-10}
measured_program wakeups "$build" "$@"

# tid name switches jiffies, one line per thread of a process
sample() { # pid
  local task
  for task in /proc/"$1"/task/*; do
    [[ -r $task/status ]] || continue
    awk -v tid="${task##*/}" -v name="$(tr ' ' '_' <"$task/comm")" -v jiffies="$(awk '{ print $14 + $15 }' "$task/stat")" \
      '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print tid, name, n, jiffies }' "$task/status"
  done
}

one_case() { # case
  local case=$1 home pid window jack_pid= hz
  home=$(mktemp -d "$work/home.XXXX")
  unset JACK_DEFAULT_SERVER
  if [[ $case == jack ]]; then
    export JACK_DEFAULT_SERVER="wake-$$-$RANDOM" JACK_NO_AUDIO_RESERVATION=1
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    pids+=("$jack_pid")
    jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not come up"
  else
    export JACK_DEFAULT_SERVER="no-server-$$"
  fi

  HOME=$home "$program" >"$work/program.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  window=$(program_window "$pid") || fail "the program did not start ($case)"

  if [[ $case == minimised ]]; then
    xdotool windowminimize "$window" || fail "cannot minimise the window"
    for _ in $(seq 100); do
      xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' && break
      sleep 0.05
    done
    xprop -id "$window" WM_STATE | grep -q 'window state: Iconic' || fail "the window did not minimise"
  fi

  sleep 3 # start-up and the first paints are not what is measured
  hz=$(getconf CLK_TCK)
  sample "$pid" >"$work/before" || fail "the program ended ($case)"
  sleep "$seconds"
  sample "$pid" >"$work/after" || fail "the program ended during the measurement ($case)"
  stop_pid "$pid"
  [[ -n $jack_pid ]] && stop_pid "$jack_pid"

  echo "--- $case: wake-ups a second and % of one core, per thread, over $seconds s"
  join <(sort "$work/before") <(sort "$work/after") |
    awk -v s="$seconds" -v hz="$hz" '{ w = ($6 - $3) / s; c = ($7 - $4) / hz / s * 100; tw += w; tc += c;
                                       printf "%-18s %8.1f /s %7.2f %%\n", $2, w, c }
                                     END { printf "%-18s %8.1f /s %7.2f %%\n", "(all)", tw, tc }'
}

for case in shown minimised jack; do
  one_case "$case"
done
