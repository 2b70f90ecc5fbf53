#!/usr/bin/env bash
# The real program on a JACK server of its own (jackd2, or PipeWire with
# LEDRA_JACK_KIND=pipewire) with the Launchpad stand-in (both directions of
# its port) as its remembered Launchpad: taken over and kept, its buttons
# opened, a connection another program removes left removed (the output's,
# and the input's: the meters go on without the buttons), back within 2 s of
# a replug with its buttons, and given back in Live mode at quit.
#   program_on_jack.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../daw/lib.sh"
source "$here/program_window.sh"

(($# == 3)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR"
ledra=$1 settings_tool=$2 tools=$3
lp_device="lp:LPMiniMK3 MIDI"  # the port pair, one device in the lists
lp_port="$lp_device In"         # the device's input, which Ledra's output feeds
lp_out="$lp_device Out"         # the device's output: its answers and buttons
own_port="Ledra MIDI:launchpad"

work=$(mktemp -d /tmp/ledra-on-jack.XXXXXX)
cleanup() {
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT

home=$work/home
log="$home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"
explain() {
  echo "--- the Launchpad stand-in" >&2
  tail -n 8 "$work"/lp*.log 2>/dev/null | cut -c1-160 >&2
  echo "--- connections" >&2
  jack_lsp -c 2>&1 | grep -A1 -E '^(lp|Ledra)' >&2 || true
  echo "--- Ledra's log" >&2
  grep -v -E 'PROBE|RATE' "$log" 2>/dev/null | tail -n 20 >&2
}
need() { # file regex seconds what
  wait_for_line "$1" "$2" "$3" >/dev/null || { explain; fail "$4"; }
}
never() { # file regex seconds what: a bounded watch that the line does not come
  if wait_for_line "$1" "$2" "$3" >/dev/null; then explain; fail "$4"; fi
}
connected() { jack_lsp -c "$own_port" 2>/dev/null | grep -qxF "   $lp_port"; }
standin() { # log
  start_bg "$1" "$tools/lp-standin" --name "${lp_port%%:*}" --port "${lp_port#*:}" --out-port "${lp_out#*:}" </dev/null
  lp_pid=$last_pid
  need "$1" '^ready ' 20 "the Launchpad stand-in did not start"
}

start_jack "onjack-$$-$RANDOM" "$work/jack.log"
standin "$work/lp.log"
mkdir -p "$home"
HOME=$home "$settings_tool" --mode audio --mcu-port "" --launchpad "$lp_device" || fail "cannot write Ledra's settings"

start_bg "$work/ledra.out" env HOME="$home" "$ledra"
ledra_pid=$last_pid
need "$log" 'MIDI: JACK MIDI ports' 30 "Ledra did not use JACK MIDI ($jack_server_kind)"
need "$work/lp.log" ' took layout .*mode=programmer' 30 "the Launchpad was not taken over"
need "$work/lp.log" ' took lighting .*mode=programmer' 30 "the Launchpad was not blanked after the takeover"
# On PipeWire a connection is made a few milliseconds after it was asked
# for; that once read as the Launchpad lost 0.27 s after the takeover.
never "$log" 'Launchpad (lost|disconnected)' 2 "the Launchpad was lost though it stayed"
connected || { explain; fail "not connected to the Launchpad"; }
need "$log" "Launchpad buttons: $lp_device" 10 "the Launchpad's buttons were not opened"

# A patchbay removes the connection from the device's output (its buttons):
# said once, the meters go on, and it is not made again.
input_port=$(jack_lsp -c "$lp_out" 2>/dev/null | sed -n 's/^   //p' | head -n1)
[[ -n $input_port ]] || { explain; fail "the Launchpad's output is not connected to Ledra"; }
jack_disconnect "$lp_out" "$input_port" || fail "cannot remove the buttons' connection"
need "$log" "Launchpad buttons unavailable: another program removed the connection to $lp_device" 10 "the removed buttons' connection was not noticed"
never "$log" 'Launchpad (lost|disconnected)' 1 "the meters were given up with the buttons"

# A patchbay removes the connection: the musician's decision, not fought.
jack_disconnect "$own_port" "$lp_port" || fail "cannot remove the connection"
need "$log" "Launchpad disconnected by another program: $lp_device" 10 "the removed connection was not noticed"
never "$log" 'Launchpad (back|chosen again|connected again)' 2 "the removed connection was made again"
connected && { explain; fail "connected again after another program removed it"; }

# Replugged: the stand-in's port registered again, in Live mode.
stop_pid "$lp_pid" INT
standin "$work/lp2.log"
replugged=$EPOCHREALTIME
need "$work/lp2.log" ' took layout .*mode=programmer' 10 "the replugged Launchpad was not taken over"
taken=$EPOCHREALTIME
need "$log" "Launchpad back: $lp_device" 5 "no line for the Launchpad back"
[[ $(grep -c "Launchpad buttons: $lp_device" "$log") == 2 ]] || { explain; fail "the replugged Launchpad's buttons were not opened again"; }
awk -v a="$replugged" -v b="$taken" 'BEGIN { exit !(b - a <= 2.0) }' \
  || { explain; fail "the replugged Launchpad was taken over $(awk -v a="$replugged" -v b="$taken" 'BEGIN { printf "%.2f", b - a }') s after it came back"; }

# Closed as a user closes it: the Launchpad back in Live mode, dark.
window=$(program_window "$ledra_pid") || fail "no Ledra window"
wmctrl -i -c "$window"
timeout 20 tail --pid="$ledra_pid" -f /dev/null || fail "Ledra did not quit"
need "$work/lp2.log" ' took layout .*mode=live' 10 "the Launchpad was not returned to Live mode"
grep -q '=== Shutdown ===' "$log" || fail "no shutdown line"
echo "program on JACK ($jack_server_kind) ok: replug taken over in $(awk -v a="$replugged" -v b="$taken" 'BEGIN { printf "%.2f", b - a }') s"
