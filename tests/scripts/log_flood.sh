#!/usr/bin/env bash
# A flood does not wash the log away: a host that asks the surface who it is
# on every JACK cycle (about 94 times a second) for 10 s, against the real
# program answering each time. The log must grow by far fewer lines than the
# answers it gave (at most one for every ten, and under 100 in all).
#   log_flood.sh LEDRA SETTINGS-TOOL QUERY-FLOOD DAW-TOOLS-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private_run.sh"

(($# == 4)) || fail "usage: $0 LEDRA SETTINGS-TOOL QUERY-FLOOD DAW-TOOLS-DIR"
ledra=$1 settings_tool=$2 flood=$3 tools=$4
[[ -x "$flood" && -x "$tools/lp-standin" ]] || fail "no query-flood or lp-standin"

work=$(mktemp -d /tmp/ledra-flood.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

mkdir -p "$work/home"
start_jack "flood-$$-$RANDOM" "$work/jackd.log" 512
start_bg "$work/launchpad.log" "$tools/lp-standin" --name lp-standin --port midi_in
wait_for_line "$work/launchpad.log" '^ready ' 20 >/dev/null || fail "the Launchpad stand-in did not start"
start_bg "$work/flood.log" "$flood" --name query-flood --seconds 10
wait_for_line "$work/flood.log" '^ready ' 20 >/dev/null || fail "query-flood did not start"
HOME="$work/home" "$settings_tool" --mode daw --mcu-port "query-flood:mackie control" --launchpad "lp-standin:midi_in" \
  || fail "cannot write the settings"
log="$work/home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"
start_program "$work/ledra.out" "$work/home" "$ledra"
pid=$program_pid

wait_for_line "$work/flood.log" '^flooding$' 30 >/dev/null || fail "the program did not connect to the host"
before=$(wc -l <"$log")
summary=$(wait_for_line "$work/flood.log" '^summary ' 30) || fail "the flood did not end"
after=$(wc -l <"$log")
answered=$(sed -n 's/.* answered=\([0-9]*\).*/\1/p' <<<"$summary")
logged=$((after - before))

((answered >= 500)) || fail "only $answered answers in 10 s: not a flood ($summary)"
((logged < 100 && logged * 10 <= answered)) || { tail -n 30 "$log" >&2; fail "$logged log lines for $answered answers"; }
kill -TERM "$pid"
time_to_end "$pid" "$(date +%s.%N)" 5 >/dev/null || fail "the program did not quit"
echo "log flood: $summary; $logged log lines in those 10 s"
