#!/usr/bin/env bash
# Ledra, the real program, as the Mackie Control surface of headless Ardour
# on a private JACK server, with the Launchpad stand-in as its Launchpad:
#   ledra_with_ardour.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR "PROFILE"
# Set up as a user leaves it (DAW mode, Ardour's port, the stand-in), Ledra
# must answer Ardour's device query, show the two tracks' meters (6, and 12
# with its clip pad) within 5 s of the transport rolling, let the picture fall
# and blank after the tone, and give the Launchpad back dark in Live mode.
# Only Ardour's own start-up failures are retried (by the harness).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ardour.sh"
source "$here/../scripts/program_window.sh"

ardour_script_args=("$@")
(($# == 4)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR PROFILE"
ledra=$1 settings_tool=$2 tools=$3 profile=$4
[[ -x "$ledra" && -x "$settings_tool" ]] || fail "no program or settings tool"
command -v /usr/lib/ardour7/luasession >/dev/null || fail "Ardour is not installed (package ardour)"

work=$(mktemp -d /tmp/ledra-ardour.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

export ARDOUR_WITH_LAUNCHPAD=1
home=$work/home
mkdir -p "$home"
HOME=$home "$settings_tool" --mode daw --mcu-port "ardour:mackie control" --launchpad "$LAUNCHPAD_PORT" \
  || fail "cannot write Ledra's settings"
ledra_log="$home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"

at() { echo "${1%% *}"; }
# On a failure, what each side saw: the Launchpad, Ardour's side of the port, Ledra.
explain() {
  echo "--- the Launchpad stand-in" >&2
  tail -n 12 "$LAUNCHPAD_LOG" 2>/dev/null | cut -c1-160 >&2
  echo "--- what Ardour sent on its Mackie port (meters)" >&2
  grep -E ' meter | overload ' "$MONITOR_LOG" 2>/dev/null | tail -n 12 >&2
  echo "--- Ledra's log" >&2
  grep -v -E 'PROBE|RATE' "$ledra_log" 2>/dev/null | tail -n 15 >&2
  grep -E 'RATE' "$ledra_log" 2>/dev/null | tail -n 3 >&2
}
need() { # file mark regex seconds what
  wait_after "$1" "$2" "$3" "$4" || { explain; fail "$5"; }
}

ardour_init "$work" "$tools"
ardour_build_session 4
ardour_up "$profile" env HOME="$home" "$ledra"
ledra_pid=$surface_pid

# Ledra has found its port and its Launchpad (its log lines end in CR LF).
need "$ledra_log" 0 'MCU input opened: ardour:mackie control' 30 "Ledra did not open Ardour's port"
need "$ledra_log" 0 'MCU output opened: ardour:mackie control' 30 "Ledra did not open Ardour's answer port"
# Only the Universal Pro profile waits for the answer; the other passes without it.
if [[ $profile == "Mackie Control Universal Pro" ]]; then
  need "$ledra_log" 0 'MCU handshake answered' 30 "Ledra did not answer the device query"
fi
need "$LAUNCHPAD_LOG" 0 ' took layout .*mode=programmer' 30 "the Launchpad was not taken over"
grep -q 'MIDI: JACK MIDI ports' "$ledra_log" || fail "Ledra did not use JACK MIDI"

# From the start of the tone: meters 6 and 12 with the clip pad, the rest dark.
# Ardour rolls for a moment after loading, before it is stopped: the picture
# that moment lit may still be the one shown when the tone starts (nothing
# changed, so nothing more was sent), so the Launchpad is looked at from
# before the stop.
l=$(mark "$LAUNCHPAD_LOG")
ardour_stop_at_start

a=$(mark "$AUDIO_LOG") m=$(mark "$MONITOR_LOG")
transport play
wait_after "$AUDIO_LOG" "$a" ' sound input=0$' 20 || ardour_again "no tone on the first track" || need "$AUDIO_LOG" "$a" ' sound input=0$' 1 "no tone on the first track"
tone=$(at "$found")

# Column 0: level 6 lights the five bottom pads; column 1: level 12 with the
# clip pad lights all eight, the top one red.
picture='lit=\.#\.\.\.\.\.\./\.#\.\.\.\.\.\./\.#\.\.\.\.\.\./##\.\.\.\.\.\./##\.\.\.\.\.\./##\.\.\.\.\.\./##\.\.\.\.\.\./##\.\.\.\.\.\. grid=[0-9a-f]{6},7f0000,'
if ! wait_after "$LAUNCHPAD_LOG" "$l" "$picture" 20; then
  # On a starved machine Ardour's engine loses cycles and meters less than
  # the session holds; the Launchpad can only show what Ardour sent. A run
  # whose Ardour never sent both levels is Ardour's failure: one more, afresh.
  sent=$(tail -n +"$((m + 1))" "$MONITOR_LOG")
  if grep -q ' meter strip=0 level=6$' <<<"$sent" && grep -qE ' meter strip=1 level=1[2-4]$' <<<"$sent" \
    || [[ ${LEDRA_ARDOUR_AGAIN:-0} == 1 ]]; then
    explain
    fail "the Launchpad never showed the two meters"
  fi
  ardour_again "Ardour never metered the two tracks at their levels"
fi
shown=$(at "$found") shown_at=$found_at
late=$(awk -v a="$tone" -v b="$shown" 'BEGIN { printf "%.3f", b - a }')
awk -v d="$late" 'BEGIN { exit !(d <= 5.0) }' || fail "the meters showed $late s after the tone started"
echo "meters shown ${late} s after the tone started" >&2

# After the tone: the picture falls, then is dark, still in programmer mode.
need "$AUDIO_LOG" "$a" ' silence input=1 ' 30 "the tone did not end"
# falling: after the two meters, fewer pads lit below the top row than they
# lit (12), but some; the clip pad may stay until Ardour clears it. Looked
# for from the meters on: on a busy machine the watch says the tone ended
# when the picture may have fallen already.
fell=
for _ in $(seq 200); do
  fell=$(tail -n "+$((shown_at + 1))" "$LAUNCHPAD_LOG" | awk '
    match($0, / lit=[^ ]+/) {
      n = split(substr($0, RSTART + 5, RLENGTH - 5), rows, "/"); c = 0
      for (r = 2; r <= n; ++r) c += gsub(/#/, "", rows[r])
      if (c > 0 && c < 12) { print NR; exit }
    }')
  [[ -n $fell ]] && break
  sleep 0.1
done
[[ -n $fell ]] || { explain; fail "the picture did not fall"; }
found_at=$((shown_at + fell))
need "$LAUNCHPAD_LOG" "$found_at" ' mode=programmer .*lit=(\.\.\.\.\.\.\.\./){7}\.\.\.\.\.\.\.\. ' 30 "the picture did not go dark"

# Closed as a user closes it: the Launchpad back in Live mode, dark.
window=$(program_window "$ledra_pid") \
  || fail "no Ledra window"
l=$(mark "$LAUNCHPAD_LOG")
wmctrl -i -c "$window"
timeout 20 tail --pid="$ledra_pid" -f /dev/null || fail "Ledra did not quit"
need "$LAUNCHPAD_LOG" "$l" ' took layout .*mode=live' 10 "the Launchpad was not returned to Live mode"
tail -n 3 "$ledra_log" | grep -q '=== Shutdown ===' || fail "no shutdown line"
grep -q 'FATAL CRASH' "$ledra_log" && fail "a crash report"

ardour_down
summary=$(grep -m1 '^summary ' "$LAUNCHPAD_LOG") || fail "no Launchpad summary"
[[ "$summary" == *" mode=live "* && "$summary" == *" unparsed=0 "* && "$summary" == *" live_lighting=0 "* ]] \
  || fail "the Launchpad ended as: $summary"
echo "ledra with Ardour ($profile) ok: retries $ardour_retries"
