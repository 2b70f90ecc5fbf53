#!/usr/bin/env bash
# Quitting the real program while one of its dialogs is open: the setup
# guide (from the MCU tab's MORE HELP link) or the audio settings. The
# program must end cleanly, by a close request of the system or by Ctrl-C.
set -euo pipefail
program=$1

work=$(mktemp -d)
pid=
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [[ -f "$log" ]] && tail -n 20 "$log"; exit 1; }

click() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.6
}

for dialog in "Setup Guide" "Audio Settings"; do
  for quit in close interrupt; do
    export HOME=$work/$RANDOM
    mkdir -p "$HOME"
    log="$HOME/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"

    "$program" >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Ledra: Launchpad Mini MK3$' | head -n1) || fail "no window"
    sleep 1

    if [[ $dialog == "Setup Guide" ]]; then
      click "$window" 528 18   # the MCU meter tab
      click "$window" 96 421   # MORE HELP
    else
      click "$window" 96 417   # Audio Settings...
    fi

    timeout 10 xdotool search --sync --name "^$dialog\$" >/dev/null || fail "$dialog did not open"

    if [[ $quit == close ]]; then
      wmctrl -i -c "$window"
      sleep 1
      # a modal dialog may hold the close request back; the system's request then comes as Ctrl-C
      kill -0 "$pid" 2>/dev/null && kill -INT "$pid"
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
