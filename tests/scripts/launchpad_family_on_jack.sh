#!/usr/bin/env bash
# The real program on a JACK server of its own (jackd2, or PipeWire with
# LEDRA_JACK_KIND=pipewire) with the Launchpad stand-in as a Launchpad X and
# as a Launchpad Pro MK3, both of its ports present (one device in the list):
# each is taken over, lit and given back in Live mode with its own bytes.
# Then a Mini MK3 that loses the first message (the switch to programmer
# mode, as on a connection whose first cycles reach nobody): its answer to
# the mode readback says Live mode, and the takeover is sent again.
#   launchpad_family_on_jack.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../daw/lib.sh"
source "$here/program_window.sh"

(($# == 3)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR"
ledra=$1 settings_tool=$2 tools=$3
for tool in lp-standin daw-host; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done

work=$(mktemp -d /tmp/ledra-family.XXXXXX)
cleanup() {
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT

run_model() { # key stem name [stand-in options...]
  local key=$1 stem=$2 name=$3 dir=$work/$1
  shift 3
  mkdir -p "$dir/home"
  local log="$dir/home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log" lp=$dir/lp.log
  explain() {
    echo "--- the stand-in ($name)" >&2
    cut -c1-160 "$lp" | tail -n 8 >&2
    echo "--- Ledra's log" >&2
    grep -v -E 'PROBE|RATE' "$log" 2>/dev/null | tail -n 15 >&2
  }
  need() { wait_for_line "$1" "$2" "$3" >/dev/null || { explain; fail "$name: $4"; }; }

  start_jack "family-$key-$$-$RANDOM" "$dir/jackd.log"
  start_bg "$lp" "$tools/lp-standin" --name lp --model "$key" --port "$stem MIDI In" --out-port "$stem MIDI Out" "$@" </dev/null
  local lp_pid=$last_pid
  need "$lp" "^ready port=lp:$stem MIDI In out=lp:$stem MIDI Out model=$key " 20 "the stand-in did not start"
  # a DAW sending a meter, so the Launchpad shows a lit strip
  start_bg "$dir/host.log" "$tools/daw-host" --profile reaper --name daw-host --tracks 1 --scenario "await:go:60 steady:0:-6:30"
  local host_pid=$last_pid
  need "$dir/host.log" '^ready ' 20 "the host model did not start"
  HOME=$dir/home "$settings_tool" --mode daw --mcu-port "daw-host:mackie control" --launchpad "lp:$stem MIDI" \
    || fail "cannot write Ledra's settings"

  start_bg "$dir/ledra.out" env HOME="$dir/home" "$ledra"
  local ledra_pid=$last_pid
  need "$log" 'MIDI: JACK MIDI ports' 30 "Ledra did not use JACK MIDI ($jack_server_kind)"
  need "$log" "Launchpad takeover: reset sent, body deferred \(1 msgs\) \($name\)" 30 "no takeover of the $name in the log"
  if (($# > 0)); then
    need "$lp" ' n=1 dropped bytes=F0002029020D0E01F7' 30 "the first message was not the switch, or not lost"
    need "$log" 'Launchpad did not confirm programmer mode within a second: takeover sent again' 30 "the lost switch was not sent again"
    need "$log" 'Launchpad confirmed programmer mode after the takeover was sent again \(1x\)' 30 "the switch sent again was not confirmed"
  fi
  need "$lp" ' took layout .*mode=programmer' 30 "not taken over"
  need "$lp" ' took lighting .*mode=programmer' 30 "not blanked after the takeover"
  need "$log" 'MCU input opened: daw-host:mackie control' 30 "the DAW's port was not opened"
  need "$dir/host.log" ' session start$' 30 "the host's ports were not connected"
  kill -USR1 "$host_pid"
  # the host's -6 dBFS: the strip's column lit from the bottom
  need "$lp" ' took lighting .* lit=([.#]{8}/){7}#' 30 "the DAW's meter did not light the strip"

  local window
  window=$(program_window "$ledra_pid") || fail "$name: no Ledra window"
  wmctrl -i -c "$window"
  timeout 20 tail --pid="$ledra_pid" -f /dev/null || fail "$name: Ledra did not quit"
  need "$lp" ' took layout .*mode=live' 10 "not given back in Live mode"
  stop_pid "$lp_pid" INT
  stop_pid "$host_pid"
  local summary
  summary=$(grep '^summary ' "$lp") || fail "$name: no summary from the stand-in"
  [[ $summary =~ \ mode=live\ .*\ unparsed=0\  ]] || { explain; fail "$name: the stand-in could not take everything: $summary"; }
  grep -q '=== Shutdown ===' "$log" || fail "$name: no shutdown line"
  stop_all
  echo "$name on JACK ($jack_server_kind) ok: taken over, lit and given back with its own bytes"
}

run_model x LPX "Launchpad X"
run_model pro LPProMK3 "Launchpad Pro MK3"
run_model mini LPMiniMK3 "Launchpad Mini MK3" --drop-first 1
