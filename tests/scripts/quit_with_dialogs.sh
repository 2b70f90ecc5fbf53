#!/usr/bin/env bash
# Quitting the real program while one of its dialogs is open: the setup
# guide (from the MCU tab's MORE HELP link) or the audio settings. The
# program must end cleanly, by the window manager's close request (with no
# second chance) or by Ctrl-C.
set -euo pipefail
source "$(dirname "$0")/program_window.sh"
program=$1
# no JACK server of anyone else's: the program runs on the system's MIDI
export JACK_DEFAULT_SERVER="no-server-$$"

work=$(mktemp -d)
pid=
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [[ -f "$log" ]] && tail -n 20 "$log"; exit 1; }

click() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Clicks until the dialog is there: the editor takes its layout from its own
# timer, so the first click may land before the link exists.
click_until_open() { # dialog window x y
  for _ in $(seq 20); do
    click "$2" "$3" "$4"
    timeout 1 xdotool search --sync --name "^$1\$" >/dev/null 2>&1 && return 0
  done
  return 1
}

wait_for_log() { # line
  for _ in $(seq 200); do grep -q -- "$1" "$log" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}

# Clicks until the log shows the line: on a slow run (sanitisers, a loaded
# machine) the window may be mapped before it takes clicks.
click_until_log() { # line window x y
  for _ in $(seq 20); do
    click "$2" "$3" "$4"
    for _ in $(seq 20); do grep -q -- "$1" "$log" 2>/dev/null && return 0; sleep 0.05; done
  done
  return 1
}

for dialog in "Setup Guide" "Audio Settings"; do
  for quit in close interrupt; do
    export HOME=$work/$RANDOM
    mkdir -p "$HOME"
    log="$HOME/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"

    "$program" >/dev/null 2>&1 &
    pid=$!
    window=$(program_window "$pid") || fail "no window"
    wait_for_log "Window created" || fail "no window line"

    if [[ $dialog == "Setup Guide" ]]; then
      click_until_log "MODE SWITCH" "$window" 528 18 || fail "the MCU tab did not switch" # the MCU meter tab
      click_until_open "$dialog" "$window" 96 421 || fail "$dialog did not open" # MORE HELP
    else
      click_until_open "$dialog" "$window" 96 417 || fail "$dialog did not open" # Audio Settings...
    fi

    if [[ $quit == close ]]; then
      # The window manager's close request alone must end it, dialog or not.
      wmctrl -i -c "$window"
    else
      kill -INT "$pid"
    fi

    status=0
    timeout 20 tail --pid="$pid" -f /dev/null || fail "program did not quit ($dialog, $quit)"
    wait "$pid" || status=$?
    pid=
    [[ $status == 0 ]] || fail "exit status $status ($dialog, $quit)"
    grep -q "FATAL CRASH" "$log" && fail "crash report ($dialog, $quit)"
    tail -n 3 "$log" | grep -q "=== Shutdown ===" || fail "no shutdown line ($dialog, $quit)"
  done
done
echo "quit with dialogs ok"
