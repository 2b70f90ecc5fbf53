#!/usr/bin/env bash
# Quitting never hangs: with the program driving the Launchpad stand-in for a
# modelled DAW on a private JACK server, the server is stopped (SIGSTOP, as a
# server that hangs), then the program is asked to quit, by its close button
# and by SIGTERM. Each time it must end within 3 s and log what it skipped.
#   stuck_server_quit.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private_run.sh"

(($# == 3)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR"
ledra=$1 settings_tool=$2 tools=$3
for tool in daw-host lp-standin; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done

work=$(mktemp -d /tmp/ledra-stuck.XXXXXX)
cleanup() {
  [[ -n "${jack_pid:-}" ]] && kill -CONT "$jack_pid" 2>/dev/null || true
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

for how in close SIGTERM; do
  run="$work/$how"
  mkdir -p "$run/home"
  daw_pids=()
  start_jack "stuck-$$-$RANDOM" "$run/jackd.log"
  start_bg "$run/launchpad.log" "$tools/lp-standin" --name lp-standin --port midi_in
  wait_for_line "$run/launchpad.log" '^ready ' 20 >/dev/null || fail "$how: the Launchpad stand-in did not start"
  start_bg "$run/host.log" "$tools/daw-host" --profile ardour --name daw-host --tracks 2 --scenario "level:0:-6 wait:600"
  wait_for_line "$run/host.log" '^ready ' 20 >/dev/null || fail "$how: daw-host did not start"
  HOME="$run/home" "$settings_tool" --mode daw --mcu-port "daw-host:mackie control" --launchpad "lp-standin:midi_in" \
    || fail "$how: cannot write the settings"
  log="$run/home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"
  start_program "$run/ledra.out" "$run/home" "$ledra"
  pid=$program_pid
  window=$(program_window "$pid") || fail "$how: no window"
  wait_for_line "$run/launchpad.log" ' took layout .*mode=programmer' 30 >/dev/null || fail "$how: no takeover"
  wait_for_line "$log" 'RATE in=[1-9]' 30 "$pid" >/dev/null || fail "$how: no MIDI from the DAW"

  kill -STOP "$jack_pid"
  asked=$(date +%s.%N)
  if [[ $how == close ]]; then wmctrl -i -c "$window"; else kill -TERM "$pid"; fi
  ended=$(time_to_end "$pid" "$asked" 3) || { kill -9 "$pid"; tail -n 15 "$log" >&2; fail "$how: still running 3 s after the quit"; }
  reap "$pid"
  skipped=$(grep -a -o 'WARNING: quit not finished after .*' "$log" | tr -d '\r' || true)
  last=$(tail -n 1 "$log" | tr -d '\r')
  [[ -n $skipped || $last == *"=== Shutdown ===" ]] || { tail -n 15 "$log" >&2; fail "$how: the log says neither what was skipped nor that the quit finished"; }
  kill -CONT "$jack_pid"
  echo "stuck server, quit by $how: ended in ${ended} s (status $exit_status); ${skipped:-finished}"
  stop_all
done
echo "stuck server quit ok"
