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
  start_in_daw_mode "$run" "$how" "stuck-$$-$RANDOM" "$settings_tool" "$ledra"
  pid=$program_pid
  window=$(program_window "$pid") || fail "$how: no window"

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
