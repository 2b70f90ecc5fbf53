#!/usr/bin/env bash
# Runs a command with an X display. Without one (a server or CI), it starts
# Xvfb with a window manager, which JUCE needs to close windows politely,
# and stops both afterwards.
set -euo pipefail

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

for n in $(seq 90 150); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    display=":$n"
    break
  fi
done

# -noreset: otherwise the server resets when the readiness probe disconnects,
# and a window manager connecting during the reset fails to start.
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display

cleanup() {
  [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "with-display: Xvfb did not start on $display" >&2; exit 1; }

# Xvfb's screen has no timings, so toolkits that pace their drawing by the
# screen's refresh rate fall back to guesses (JUCE: 100 Hz). Give it the
# timings of a common 60 Hz laptop panel, as a real screen would report.
if ! { xrandr --newmode ledra-60hz 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync &&
  xrandr --addmode screen ledra-60hz && xrandr --output screen --mode ledra-60hz; } >/dev/null 2>&1; then
  echo "with-display: cannot give $display a 60 Hz mode" >&2
  exit 1
fi

openbox >/dev/null 2>&1 &
wm_pid=$!

for _ in $(seq 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || { echo "with-display: the window manager did not start" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit $status
