#!/usr/bin/env bash
# Ledra as the Mackie Control surface of headless Ardour with sixteen tracks,
# two of the surface's banks (the first eight at -18 dBFS, the second at
# -6 dBFS), and the Launchpad stand-in's buttons pressed: BANK right (the right
# arrow) shows tracks 9-16 within a second, BANK left brings 1-8 back, and a
# strip's REC/RDY (its arm pad) has Ardour arm the track, whose arm message
# then lights the pad.
#   ledra_with_ardour_banks.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ardour.sh"
source "$here/../scripts/program_window.sh"

ardour_script_args=("$@")
(($# == 3)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR"
ledra=$1 settings_tool=$2 tools=$3
[[ -x "$ledra" && -x "$settings_tool" ]] || fail "no program or settings tool"
command -v /usr/lib/ardour7/luasession >/dev/null || fail "Ardour is not installed (package ardour)"

work=$(mktemp -d /tmp/ledra-banks.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

export ARDOUR_WITH_LAUNCHPAD=1 ARDOUR_LAUNCHPAD_BUTTONS=1
ARDOUR_TRACK_OUTPUTS=("ardour:b1t1/audio_out 1")
home=$work/home
mkdir -p "$home"
HOME=$home "$settings_tool" --mode daw --mcu-port "ardour:mackie control" --launchpad "lp-standin:midi" \
  || fail "cannot write Ledra's settings"
ledra_log="$home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"

explain() {
  echo "--- the Launchpad stand-in" >&2
  tail -n 12 "$LAUNCHPAD_LOG" 2>/dev/null | cut -c1-160 >&2
  echo "--- what Ardour sent on its Mackie port" >&2
  tail -n 12 "$MONITOR_LOG" 2>/dev/null >&2
  echo "--- Ledra's log" >&2
  grep -v -E 'PROBE|RATE' "$ledra_log" 2>/dev/null | tail -n 15 >&2
}
need() { # file mark regex seconds what
  wait_after "$1" "$2" "$3" "$4" || { explain; fail "$5"; }
}
press() { # LED index: pressed and let go
  echo "press $1" >"$LAUNCHPAD_BUTTONS"
  echo "release $1" >"$LAUNCHPAD_BUTTONS"
}
# every column lit from the bottom with this many pads (rows top to bottom)
columns_of() {
  local pads=$1 row lit= r
  for ((r = 0; r < 8; r++)); do
    ((r > 0)) && lit+=/
    if ((r >= 8 - pads)); then lit+='########'; else lit+='........'; fi
  done
  echo "lit=${lit//\//\\/}"
}

ardour_init "$work" "$tools"
ardour_build_session 8 banks
ardour_up "Mackie Control" env HOME="$home" "$ledra"
ledra_pid=$surface_pid

need "$ledra_log" 0 'MCU input opened: ardour:mackie control' 30 "Ledra did not open Ardour's port"
need "$ledra_log" 0 'Launchpad buttons: lp-standin:midi' 30 "the Launchpad's buttons were not opened"
need "$LAUNCHPAD_LOG" 0 ' took layout .*mode=programmer' 30 "the Launchpad was not taken over"
ardour_stop_at_start

# The first bank: -18 dBFS lights five pads of each column (Ardour's level 6).
l=$(mark "$LAUNCHPAD_LOG") a=$(mark "$AUDIO_LOG")
transport play
wait_after "$AUDIO_LOG" "$a" ' sound input=0$' 20 || ardour_again "no tone on the first track" || need "$AUDIO_LOG" "$a" ' sound input=0$' 1 "no tone on the first track"
need "$LAUNCHPAD_LOG" "$l" " $(columns_of 5) " 20 "the Launchpad never showed tracks 1-8"

# BANK right: tracks 9-16 at -6 dBFS (Ardour's level 10, seven pads) within a second.
l=$(mark "$LAUNCHPAD_LOG") m=$(mark "$MONITOR_LOG")
press 94
need "$LAUNCHPAD_LOG" "$l" ' sent press:94 ' 5 "the stand-in did not press the right arrow"
pressed=$(echo "$found" | cut -d' ' -f1)
need "$LAUNCHPAD_LOG" "$l" " $(columns_of 7) " 5 "the Launchpad never showed tracks 9-16"
shown=$(echo "$found" | cut -d' ' -f1)
late=$(awk -v a="$pressed" -v b="$shown" 'BEGIN { printf "%.3f", b - a }')
awk -v d="$late" 'BEGIN { exit !(d <= 1.0) }' || { explain; fail "tracks 9-16 showed $late s after BANK right"; }
echo "tracks 9-16 shown ${late} s after BANK right" >&2

# BANK left: tracks 1-8 again.
l=$(mark "$LAUNCHPAD_LOG")
press 93
need "$LAUNCHPAD_LOG" "$l" ' sent press:93 ' 5 "the stand-in did not press the left arrow"
pressed=$(echo "$found" | cut -d' ' -f1)
need "$LAUNCHPAD_LOG" "$l" " $(columns_of 5) " 5 "the Launchpad never showed tracks 1-8 again"
late_back=$(awk -v a="$pressed" -v b="$(echo "$found" | cut -d' ' -f1)" 'BEGIN { printf "%.3f", b - a }')
echo "tracks 1-8 shown ${late_back} s after BANK left" >&2

# REC/RDY on strip 1 (its arm pad, bottom left: LED 11): Ardour arms track 1
# and says so; the pad shows the arm, the strip's meter gives way to it.
m=$(mark "$MONITOR_LOG") l=$(mark "$LAUNCHPAD_LOG")
press 11
need "$MONITOR_LOG" "$m" ' arm strip=0 on' 10 "Ardour did not arm track 1"
need "$LAUNCHPAD_LOG" "$l" ' grid=([0-9a-z:]+[,/]){56}7f0000,' 10 "the arm pad did not light"

window=$(program_window "$ledra_pid") || fail "no Ledra window"
l=$(mark "$LAUNCHPAD_LOG")
wmctrl -i -c "$window"
timeout 20 tail --pid="$ledra_pid" -f /dev/null || fail "Ledra did not quit"
need "$LAUNCHPAD_LOG" "$l" ' took layout .*mode=live' 10 "the Launchpad was not returned to Live mode"
ardour_down
summary=$(grep -m1 '^summary ' "$LAUNCHPAD_LOG") || fail "no Launchpad summary"
[[ "$summary" == *" unparsed=0 "* ]] || fail "the Launchpad ended as: $summary"
echo "ledra with Ardour's banks ok: tracks 9-16 in $late s, 1-8 again in $late_back s; retries $ardour_retries"
