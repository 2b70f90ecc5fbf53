#!/usr/bin/env bash
# The real program under X: starts with an empty home, logs its start-up,
# refuses a second instance, and quits cleanly when its window is closed.
# A Windows .exe runs under Wine, in a Wine prefix of its own.
set -euo pipefail
source "$(dirname "$0")/program_window.sh"
program=$1
# no JACK server of anyone else's: the program runs on the system's MIDI
export JACK_DEFAULT_SERVER="no-server-$$"

home=$(mktemp -d)
pid=
cleanup() {
  # the program ignores SIGTERM; a run that failed must not keep the single-instance lock
  [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
  [[ -n "${WINEPREFIX:-}" ]] && wineserver -k 2>/dev/null
  rm -rf "$home"
}
trap 'cleanup || true' EXIT

if [[ $program == *.exe ]]; then
  wine=/usr/lib/wine/wine64
  export WINEPREFIX=$home/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$wine" wineboot --init >/dev/null 2>&1
  appdata=$("$wine" cmd.exe /c echo %APPDATA% 2>/dev/null | tr -d '\r')
  folder="$("$wine" winepath.exe -u "$appdata" 2>/dev/null | tr -d '\r')/Ledra Launchpad Mini MK3"
  [[ $folder == "$WINEPREFIX"/*/users/*/AppData/Roaming/* ]] || { echo "FAIL: APPDATA is $appdata ($folder)"; exit 1; }
  run=("$wine" "$program")
  os=Windows
else
  export HOME=$home
  folder="$home/.config/Ledra Launchpad Mini MK3"
  run=("$program")
  os=Linux
fi
log="$folder/Ledra Launchpad Mini MK3.log"

fail() { echo "FAIL: $*"; [[ -f "$log" ]] && cat "$log"; exit 1; }

"${run[@]}" >/dev/null 2>&1 &
pid=$!

# Only a visible window: under Wine a first one with the same title comes and goes.
window=$(program_window "$pid") || fail "no window"

for _ in $(seq 50); do grep -q "Window created, MIDI device: " "$log" 2>/dev/null && break; sleep 0.1; done

# The banner, then the system lines in order, which MIDI (no JACK server
# runs here), then the window line.
# JUCE ends every log entry with CR LF on all platforms.
mapfile -t lines < <(tr -d "\r" < "$log")
[[ "${lines[1]}" == "**********************************************************" ]] || fail "banner stars"
[[ "${lines[2]}" == "=== Ledra Launchpad Mini MK3 started ===" ]] || fail "welcome line"
[[ "${lines[3]}" == "Log started: "* ]] || fail "log started line"
prefix='^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}  '
[[ "${lines[5]}" =~ ${prefix}Version:\ 0\.9\.0$ ]] || fail "version line: ${lines[5]}"
[[ "${lines[6]}" =~ ${prefix}OS:\ {6}$os ]] || fail "OS line: ${lines[6]}"
[[ "${lines[7]}" =~ ${prefix}CPU:\ {5}.*\ cores$ ]] || fail "CPU line: ${lines[7]}"
[[ "${lines[8]}" =~ ${prefix}Memory:\ {2}[0-9]+\ MB$ ]] || fail "memory line: ${lines[8]}"
[[ "${lines[9]}" =~ ${prefix}MIDI:\ the\ system.s\ MIDI\ devices ]] || fail "MIDI system line: ${lines[9]}"
[[ "${lines[10]}" =~ ${prefix}Window\ created,\ MIDI\ device:\ $ ]] || fail "window line: ${lines[10]}"
grep -q "Startup: remembered Launchpad" "$log" && fail "takeover without a remembered Launchpad"

# A second start hands over and ends at once; the first keeps running.
timeout 20 "${run[@]}" >/dev/null 2>&1 || fail "second instance exit status $?"
kill -0 "$pid" || fail "first instance gone after the second start"
[[ $(grep -c "started ===" "$log") == 1 ]] || fail "second instance wrote a banner"

# Close as a user would; the program quits cleanly.
wmctrl -i -c "$window"
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "program did not quit"
wait "$pid" || status=$?
[[ $status == 0 ]] || fail "exit status $status"

tail -n 3 "$log" | grep -q "=== Shutdown ===" || fail "no shutdown line"

settings="$folder/Ledra Launchpad Mini MK3.settings"
[[ -f "$settings" ]] || fail "no settings file"
grep -q 'name="audioSetup"' "$settings" || fail "no audioSetup"
grep -q 'name="shouldMuteInput" val="0"' "$settings" || fail "shouldMuteInput not false"
echo "program lifecycle ok"
