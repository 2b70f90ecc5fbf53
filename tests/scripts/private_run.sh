# Sourced by the tests that run the real program on a JACK server of their
# own: the JACK helpers of tests/daw, a display of its own when a test needs
# to take it away, and the program started alone.

source "$(dirname "${BASH_SOURCE[0]}")/../daw/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program_window.sh"

# The program is one instance per machine (a lock file in /var/tmp). Other
# runs on a shared machine must neither stop this one nor be stopped by it,
# so where the system lets us (root), each run gets a /var/tmp of its own.
start_program() { # log-file home program
  local out=$1 home=$2 program=$3
  if unshare -m --propagation private true 2>/dev/null; then
    start_bg "$out" env HOME="$home" unshare -m --propagation private \
      sh -c 'mount -t tmpfs tmpfs /var/tmp && exec "$0"' "$program"
  else
    start_bg "$out" env HOME="$home" "$program"
  fi
  program_pid=$last_pid
}

# An X server and window manager of this run's own (the display can then be
# taken away); sets DISPLAY and display_pid.
start_display() {
  local n
  for n in $(seq 300 399); do
    [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]] && break
  done
  start_bg /dev/null Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset
  display_pid=$last_pid
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on :$n"
  start_bg /dev/null openbox
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start on :$n"
}

# Waits until a process has ended; prints the seconds it took from a start
# time (date +%s.%N). Status 1 when it still runs after the limit.
time_to_end() { # pid start limit-seconds
  local pid=$1 start=$2 limit=$3 now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s.%N)
    if awk -v a="$start" -v b="$now" -v l="$limit" 'BEGIN { exit !(b - a > l) }'; then
      return 1
    fi
    sleep 0.01
  done
  now=$(date +%s.%N)
  awk -v a="$start" -v b="$now" 'BEGIN { printf "%.3f", b - a }'
}

# The exit status of a background process of ours that has ended, into
# exit_status (wait only works in the shell that started it).
reap() { # pid
  exit_status=0
  wait "$1" 2>/dev/null || exit_status=$?
}

# The program as a user leaves it in DAW mode, on a JACK server of the run's
# own, with the Launchpad stand-in and a modelled DAW sending meters, and
# waits until it has taken the Launchpad over and hears the DAW. Sets log
# and program_pid.
start_in_daw_mode() { # run-dir what server-name settings-tool program
  local run=$1 what=$2 server=$3 settings_tool=$4 program=$5
  mkdir -p "$run/home"
  daw_pids=()
  start_jack "$server" "$run/jackd.log"
  start_bg "$run/launchpad.log" "$tools/lp-standin" --name lp-standin --port midi_in --out-port midi_out
  wait_for_line "$run/launchpad.log" '^ready ' 20 >/dev/null || fail "$what: the Launchpad stand-in did not start"
  start_bg "$run/host.log" "$tools/daw-host" --profile ardour --name daw-host --tracks 2 --scenario "level:0:-6 wait:600"
  wait_for_line "$run/host.log" '^ready ' 20 >/dev/null || fail "$what: daw-host did not start"
  HOME="$run/home" "$settings_tool" --mode daw --mcu-port "daw-host:mackie control" --launchpad "lp-standin:midi" \
    || fail "$what: cannot write the settings"
  log="$run/home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"
  start_program "$run/ledra.out" "$run/home" "$program"
  wait_for_line "$run/launchpad.log" ' took layout .*mode=programmer' 30 >/dev/null || fail "$what: no takeover"
  wait_for_line "$log" 'RATE in=[1-9]' 30 "$program_pid" >/dev/null || fail "$what: no MIDI from the DAW"
}
