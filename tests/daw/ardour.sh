# Runs Debian's Ardour headless on a private JACK server for end-to-end tests
# (sourced after lib.sh). Typical use:
#
#   ardour_init "$work" "$tools"                 # checks Ardour, sets paths
#   ardour_build_session 4                        # seconds of recorded tone
#   ardour_up "Mackie Control Universal Pro" "$tools/mcu-probe" --name surface
#   ... assert on $MONITOR_LOG, $SURFACE_LOG, $TRANSPORT_LOG, $LAUNCHPAD_LOG ...
#   ardour_down
#
# ardour_up starts, in this order and each as its own process: jackd, the
# Launchpad stand-in (ARDOUR_WITH_LAUNCHPAD=1), a listen-only Mackie monitor
# (sees the DAW's side of the traffic whatever the surface is), a transport
# watcher, hardour, an audio watcher on the track outputs and, once Ardour
# has loaded the session, the surface command. Start-up counts as done when the monitor sees Ardour's device query.
# Ardour sometimes fails inside its JACK connection at start ("JACK HALTED",
# or a crash before it asks for the surface)
# or never asks; only that is retried, with a fresh server, at most
# ARDOUR_ATTEMPTS times. Any other failure ends the run.
#
# The surface command runs with JACK_DEFAULT_SERVER set and with MACKIE_OUT,
# MACKIE_IN (Ardour's ports) and LAUNCHPAD_PORT in its environment; the probe
# now, the real program later.

ARDOUR_LIB=${ARDOUR_LIB:-/usr/lib/ardour7}
ARDOUR_ATTEMPTS=${ARDOUR_ATTEMPTS:-3}
ARDOUR_START_LIMIT=${ARDOUR_START_LIMIT:-45} # seconds, upper bound on a loaded machine
ARDOUR_WITH_LAUNCHPAD=${ARDOUR_WITH_LAUNCHPAD:-0}
ARDOUR_SESSION_NAME=e2e

export MACKIE_OUT="ardour:mackie control out"
export MACKIE_IN="ardour:mackie control in"
export MMC_IN="ardour:MMC in"
export MMC_OUT="ardour:MMC out"
export CLOCK_OUT="ardour:MIDI Clock out"
export LAUNCHPAD_PORT="lp-standin:midi_in"
# With ARDOUR_LAUNCHPAD_BUTTONS=1 the stand-in has its port's other direction
# too (lp-standin:midi, a pair), and presses what is written to this pipe.
ARDOUR_LAUNCHPAD_BUTTONS=${ARDOUR_LAUNCHPAD_BUTTONS:-0}
# the tracks build_session.lua makes, in strip order
ARDOUR_TRACK_OUTPUTS=("ardour:minus18/audio_out 1" "ardour:plus3/audio_out 1")

ardour_init() { # work-dir tools-dir
  ardour_work=$1
  ardour_tools=$2
  hardour=$(compgen -G "$ARDOUR_LIB/hardour-*" | head -n1) || true
  luasession=$ARDOUR_LIB/luasession
  [[ -x "$hardour" && -x "$luasession" ]] \
    || fail "no headless Ardour in $ARDOUR_LIB (install the Debian package 'ardour')"
  for tool in mcu-probe daw-transport lp-standin audio-watch; do
    [[ -x "$ardour_tools/$tool" ]] || fail "no $ardour_tools/$tool"
  done
  if ! command -v jackd >/dev/null || ! command -v jack_wait >/dev/null; then fail "jackd2 is not installed"; fi
}

# Ardour's own environment, with private settings folders so that nothing of
# the user's (or an earlier run's) configuration takes part.
ardour_environment() { # settings-dir
  local settings=$1
  mkdir -p "$settings/config/ardour7" "$settings/cache" "$settings/data"
  # On PipeWire, its libjack first, as pw-jack would put it.
  local jack_lib=
  [[ $jack_server_kind == pipewire ]] && jack_lib='/usr/${LIB}/pipewire-0.3/jack:'
  export LD_LIBRARY_PATH=$jack_lib$ARDOUR_LIB ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
    ARDOUR_DLL_PATH=$ARDOUR_LIB XDG_CONFIG_HOME=$settings/config XDG_CACHE_HOME=$settings/cache \
    XDG_DATA_HOME=$settings/data
  # MMC out and MIDI clock out tell the transport's state from outside;
  # MMC in (on by default) lets a test roll, stop and locate.
  cat >"$settings/config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="mmc-control" value="1"/>
    <Option name="send-mmc" value="1"/>
    <Option name="send-midi-clock" value="1"/>
  </Config>
</Ardour>
EOF
}

# Builds the session where it is used: luasession stores paths that point
# into the folder it was built in.
ardour_build_session() { # seconds-of-tone [layout: two|banks]
  local seconds=$1 layout=${2:-two} started=$SECONDS
  session_dir=$ardour_work/session
  session_file=$session_dir/$ARDOUR_SESSION_NAME.ardour
  local log=$ardour_work/build-session.log here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  (
    ardour_environment "$ardour_work/build-settings"
    timeout 180 "$luasession" "$here/build_session.lua" "$session_dir" "$ARDOUR_SESSION_NAME" "$seconds" "$layout"
  ) >"$log" 2>&1 || true
  local built
  built=$(grep -E '^built ' "$log") || { cat "$log" >&2; fail "the session was not built"; }
  session_build_seconds=$((SECONDS - started))
  # Ardour may write the session back when it ends; each run starts from this copy
  cp "$session_file" "$session_file.built"
  note "session built in ${session_build_seconds} s: $built"
}

# Switches the Mackie surface on with a device profile ("Mackie Control
# Universal Pro" asks the surface for a handshake, "Mackie Control" not).
ardour_set_mackie() { # profile
  local profile=$1
  case "$profile" in
    "Mackie Control Universal Pro" | "Mackie Control") ;;
    *) fail "unknown Mackie profile '$profile'" ;;
  esac
  [[ -f "$session_file.built" ]] || fail "no session to set the Mackie profile in"
  cp "$session_file.built" "$session_file"
  grep -c '<Protocol name="Mackie" ' "$session_file" | grep -qx 1 || fail "no single Mackie protocol entry"
  sed -i -E "s|<Protocol name=\"Mackie\" [^>]*/>|<Protocol name=\"Mackie\" active=\"1\" device-name=\"$profile\"/>|" \
    "$session_file"
  grep -q "<Protocol name=\"Mackie\" active=\"1\" device-name=\"$profile\"/>" "$session_file" \
    || fail "the Mackie protocol was not switched on"
}

ardour_attempt_pids=()

# Starts everything but the surface for one attempt.
ardour_start_attempt() { # attempt
  local attempt=$1
  attempt_dir=$ardour_work/run-$ardour_runs-attempt-$attempt
  mkdir -p "$attempt_dir"
  ARDOUR_LOG=$attempt_dir/ardour.log
  MONITOR_LOG=$attempt_dir/monitor.log
  TRANSPORT_LOG=$attempt_dir/transport.log
  SURFACE_LOG=$attempt_dir/surface.log
  LAUNCHPAD_LOG=$attempt_dir/launchpad.log
  AUDIO_LOG=$attempt_dir/audio.log
  export ARDOUR_LOG MONITOR_LOG TRANSPORT_LOG SURFACE_LOG LAUNCHPAD_LOG AUDIO_LOG
  ardour_first_pid=${#daw_pids[@]}
  surface_pid=

  # unique per attempt, and never the name of a client
  start_jack "e2e-srv-$$-$attempt-$RANDOM" "$attempt_dir/jackd.log"

  if [[ $ARDOUR_WITH_LAUNCHPAD == 1 ]]; then
    if [[ $ARDOUR_LAUNCHPAD_BUTTONS == 1 ]]; then
      LAUNCHPAD_BUTTONS=$attempt_dir/buttons
      mkfifo "$LAUNCHPAD_BUTTONS"
      start_bg "$LAUNCHPAD_LOG" "$ardour_tools/lp-standin" --name "${LAUNCHPAD_PORT%%:*}" --port midi_in --out-port midi_out \
        --commands "$LAUNCHPAD_BUTTONS"
    else
      start_bg "$LAUNCHPAD_LOG" "$ardour_tools/lp-standin" --name "${LAUNCHPAD_PORT%%:*}" --port "${LAUNCHPAD_PORT#*:}"
    fi
    launchpad_pid=$last_pid
    wait_for_line "$LAUNCHPAD_LOG" '^ready ' 20 "$launchpad_pid" >/dev/null || fail "the Launchpad stand-in did not start"
  fi

  start_bg "$MONITOR_LOG" "$ardour_tools/mcu-probe" --name mcu-monitor --listen --wait 600 \
    --daw-out "$MACKIE_OUT"
  monitor_pid=$last_pid
  start_bg "$TRANSPORT_LOG" "$ardour_tools/daw-transport" --name transport-watch --watch --wait 600 \
    --from "$MMC_OUT" --from "$CLOCK_OUT"
  transport_pid=$last_pid
  wait_for_line "$MONITOR_LOG" '^ready ' 20 "$monitor_pid" >/dev/null || fail "the Mackie monitor did not start"

  ardour_started_at=$SECONDS
  (ardour_environment "$attempt_dir/settings" && exec "$hardour" "$session_dir" "$ARDOUR_SESSION_NAME") \
    >"$ARDOUR_LOG" 2>&1 &
  daw_pids+=($!)
  ardour_pid=$!
  # waits for the track outputs by itself; reports where the tone starts and ends
  start_bg "$AUDIO_LOG" "$ardour_tools/audio-watch" --name audio-watch --wait 600 "${ARDOUR_TRACK_OUTPUTS[@]}"
  audio_pid=$last_pid
  ardour_attempt_pids=("${daw_pids[@]:ardour_first_pid}")
}

ardour_start_surface() { # command...
  start_bg "$SURFACE_LOG" "$@"
  surface_pid=$last_pid
  ardour_attempt_pids+=("$surface_pid")
}

# Sets reason when this start failed inside Ardour's JACK connection (worth a
# retry) and leaves it empty while Ardour may still come up; any other end of
# Ardour, JACK or the surface is a real failure and ends the run.
ardour_start_failure() {
  if grep -q 'JACK HALTED' "$ARDOUR_LOG" 2>/dev/null; then
    reason="JACK HALTED in Ardour's log"
  elif ! kill -0 "$ardour_pid" 2>/dev/null; then
    local status=0
    wait "$ardour_pid" 2>/dev/null || status=$?
    tail -n 20 "$ARDOUR_LOG" >&2
    # Ardour 7 now and then crashes while it connects to JACK (seen on
    # PipeWire's libjack, before any surface is there): its own failed start.
    if ((status > 128)); then
      reason="Ardour ended by signal $((status - 128)) while starting"
      return 0
    fi
    fail "Ardour ended before asking for the surface (status $status)"
  elif ! kill -0 "$jack_pid" 2>/dev/null; then
    tail -n 20 "$attempt_dir/jackd.log" >&2
    fail "the JACK server ended"
  elif [[ -n "$surface_pid" ]] && ! kill -0 "$surface_pid" 2>/dev/null; then
    tail -n 20 "$SURFACE_LOG" >&2
    fail "the surface ended before Ardour asked for it"
  fi
}

# Waits for a line in a log while watching for a failed start; returns 1 with
# reason set when the start failed in a way worth a retry.
ardour_wait_start() { # file regex deadline what
  while ! grep -q -E -- "$2" "$1" 2>/dev/null; do
    ardour_start_failure
    [[ -n "$reason" ]] && return 1
    if ((SECONDS > $3)); then
      reason="no $4 within $ARDOUR_START_LIMIT s"
      return 1
    fi
    sleep 0.1
  done
}

ardour_stop_attempt() {
  local i
  for ((i = ${#ardour_attempt_pids[@]} - 1; i >= 0; i--)); do stop_pid "${ardour_attempt_pids[i]}"; done
  local kept=() pid
  for pid in "${daw_pids[@]}"; do
    [[ " ${ardour_attempt_pids[*]} " == *" $pid "* ]] || kept+=("$pid")
  done
  daw_pids=("${kept[@]}")
  ardour_attempt_pids=()
  stop_jack_server
}

# A surface that connects while Ardour is still loading may never be asked
# who it is (Ardour misses the connection); so by default the surface starts
# once Ardour has loaded the session, told by its first MMC message.
# ARDOUR_SURFACE_START=with-ardour starts it at once instead.
ARDOUR_SURFACE_START=${ARDOUR_SURFACE_START:-after-load}

ardour_up() { # profile surface-command...
  local profile=$1
  shift
  ardour_runs=$((${ardour_runs:-0} + 1))
  ardour_set_mackie "$profile"
  ardour_retries=0
  local attempt reason deadline
  for ((attempt = 1; attempt <= ARDOUR_ATTEMPTS; attempt++)); do
    reason=
    ardour_start_attempt "$attempt"
    deadline=$((SECONDS + ARDOUR_START_LIMIT))
    [[ $ARDOUR_SURFACE_START == with-ardour ]] && ardour_start_surface "$@"
    if ardour_wait_start "$TRANSPORT_LOG" '^[0-9.]+ mmc ' "$deadline" "session load"; then
      ardour_loaded_seconds=$((SECONDS - ardour_started_at))
      [[ $ARDOUR_SURFACE_START == with-ardour ]] || ardour_start_surface "$@"
      if ardour_wait_start "$MONITOR_LOG" '^[0-9.]+ query id=14$' "$deadline" "device query"; then
        ardour_query_seconds=$((SECONDS - ardour_started_at))
        note "Ardour asked for the surface ${ardour_query_seconds} s after its start (attempt $attempt)"
        return 0
      fi
    fi
    note "attempt $attempt of $ARDOUR_ATTEMPTS failed: $reason; retrying with a fresh JACK server"
    ardour_retries=$attempt
    ardour_stop_attempt
  done
  fail "Ardour did not start in $ARDOUR_ATTEMPTS attempts (logs in $ardour_work)"
}

# Ends the surface first so that its summary is written while Ardour still
# runs, then the rest.
ardour_down() {
  [[ -n "${surface_pid:-}" ]] && stop_pid "$surface_pid" TERM
  ardour_stop_attempt
}

# Sends transport commands (stop, play, locate=SECONDS) through MMC.
transport() {
  "$ardour_tools/daw-transport" --name transport-cmd --to "$MMC_IN" --wait 20 "$@" >>"$attempt_dir/commands.log" 2>&1 \
    || fail "cannot send transport commands: $*"
}

# Line count of a log, to wait only for what comes after it.
mark() { wc -l <"$1" 2>/dev/null || echo 0; }

# Stops the transport and locates to 0 once Ardour has rolled by itself (it
# does a second after loading; a stop sent before would be overtaken). Waits
# through the caller's need (file mark regex seconds what), so a failure is
# explained as the caller does; found is then the locate line.
ardour_stop_at_start() {
  need "$TRANSPORT_LOG" 0 ' clock start$' 30 "Ardour did not roll after loading"
  local t try
  # A stop can be lost too (seen on PipeWire, with Ardour rolling and
  # answering nothing for seconds): sent again until answered, as the locate.
  for try in 1 2 3 4; do
    t=$(mark "$TRANSPORT_LOG")
    transport stop
    wait_after "$TRANSPORT_LOG" "$t" ' mmc stop$' 7 && break
    ((try < 4)) || need "$TRANSPORT_LOG" "$t" ' mmc stop$' 0 "Ardour did not stop"
  done
  # A locate that reaches Ardour while the stop is still under way is lost,
  # and on a busy machine the stop can take seconds: send it again until it
  # is answered (locating to the start twice does no harm).
  for try in 1 2 3 4; do
    t=$(mark "$TRANSPORT_LOG")
    transport locate=0
    wait_after "$TRANSPORT_LOG" "$t" ' mmc locate 00:00:00:00$' 5 && return 0
  done
  need "$TRANSPORT_LOG" "$t" ' mmc locate 00:00:00:00$' 5 "Ardour did not locate to the start"
}

# Ardour itself, on a machine starved of CPU, can lose so many cycles that
# it plays or meters nothing in time: that run is Ardour's failure, not the
# surface's, and the script starts once more, afresh (once). The script keeps
# its arguments in ardour_script_args and its folder in work.
ardour_again() { # what went wrong
  [[ ${LEDRA_ARDOUR_AGAIN:-0} == 1 ]] && return 1
  echo "$1 (Ardour's engine lost cycles): once more, afresh" >&2
  stop_all
  [[ "${LEDRA_KEEP:-0}" == 1 ]] || rm -rf "$work"
  trap - EXIT
  exec env LEDRA_ARDOUR_AGAIN=1 "$0" "${ardour_script_args[@]}"
}

# Waits for the first line after a mark that matches; sets found (the line)
# and found_at (its line number, a mark for what follows it).
wait_after() { # file mark regex seconds
  local file=$1 after=$2 regex=$3 limit=$4 hit
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    if hit=$(tail -n "+$((after + 1))" "$file" 2>/dev/null | grep -n -m1 -E -- "$regex"); then
      found_at=$((after + ${hit%%:*}))
      found=${hit#*:}
      return 0
    fi
    sleep 0.05
  done
  return 1
}
