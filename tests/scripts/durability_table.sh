#!/usr/bin/env bash
# Choices outlive the way the program ends. With a fresh home, on a private
# JACK server and display, the Launchpad (the stand-in), an audio device (a
# JACK client of its own) and the DAW's port are chosen in the window at run
# time, as a user would; then the program ends by SIGTERM, SIGHUP, the
# display going away, SIGKILL or its close button. Started again, it must
# have all three back; the Launchpad must have been given back in Live mode
# in every case but SIGKILL, and every ending but SIGKILL must be an
# orderly quit within a bounded time.
#   durability_table.sh LEDRA DAW-TOOLS-DIR [CASE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private_run.sh"

(($# >= 2)) || fail "usage: $0 LEDRA DAW-TOOLS-DIR [CASE...]"
ledra=$1 tools=$2
shift 2
cases=("$@")
((${#cases[@]} > 0)) || cases=(SIGTERM SIGHUP display-gone SIGKILL close)
for tool in daw-host lp-standin; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done
command -v jack_metro >/dev/null || fail "jack_metro is not installed (package jackd2)"

work=$(mktemp -d /tmp/ledra-durability.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Where the editor's controls are, from the window's top left (the layout
# of the 640 x 445 window).
launchpad_chooser=(96 83)
port_chooser=(96 137)
audio_settings=(96 417)
daw_tab=(528 18)
input_chooser=(295 106) # in the audio settings dialog

origin() { # window: its top left on the screen (xdotool's position counts the frame twice)
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
}

# Opens a chooser and takes the item after the one shown, with the keys a
# user would use (JUCE's menus take arrows and Return). The runs start the
# JACK clients so that item is the one wanted: "(None)" is shown first.
take_next_item() { # window x y [items down, 1]
  local x y
  read -r x y < <(origin "$1")
  for _ in $(seq 10); do
    xdotool mousemove $((x + $2)) $((y + $3)) click 1
    if timeout 2 xdotool search --sync --onlyvisible --pid "$program_pid" --name '^menu$' >/dev/null 2>&1; then
      for _ in $(seq "${4:-1}"); do xdotool key Down; done
      xdotool key Return
      return 0
    fi
  done
  return 1
}

# A menu that opened may still miss the keys on a busy machine: the choice is
# made again until the program's log shows it (the item wanted is then still
# the same distance from the one shown).
choose_until_logged() { # window x y downs log regex
  local lines
  for _ in 1 2 3; do
    lines=$(wc -l <"$5")
    take_next_item "$1" "$2" "$3" "$4" || return 1
    wait_until 15 has_after "$5" "$lines" "$6" && return 0
  done
  return 1
}

click() { # window x y
  local x y
  read -r x y < <(origin "$1")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# (Whole outputs are searched: grep -q leaving a pipe early fails it under pipefail.)
connected() { # source destination
  local connections
  connections=$(jack_lsp -c "$1" 2>/dev/null || true)
  grep -q -x "   $2" <<<"$connections"
}

port_exists() { # port
  local ports
  ports=$(jack_lsp 2>/dev/null || true)
  grep -q -x "$1" <<<"$ports"
}

has_after() { # file line-count regex: a line past the first line-count matches
  local rest
  rest=$(tail -n +"$(($2 + 1))" "$1" 2>/dev/null || true)
  grep -q -a -E -- "$3" <<<"$rest"
}

wait_until() { # seconds command...: until the command succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

run_case() { # case
  local case=$1 run="$work/$1"
  mkdir -p "$run/home"
  daw_pids=()
  local log="$run/home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"
  start_display
  start_jack "lasting-$$-$RANDOM" "$run/jackd.log"

  # The audio source and the Launchpad first: each is then the one device
  # after "(None)" in its list.
  start_bg "$run/mic.log" jack_metro -n mic -b 60
  wait_until 20 port_exists "mic:60_bpm" || fail "$case: no audio source"
  start_bg "$run/launchpad.log" "$tools/lp-standin" --name lp-standin --port midi_in --out-port midi_out
  wait_for_line "$run/launchpad.log" '^ready ' 20 >/dev/null || fail "$case: the Launchpad stand-in did not start"

  start_program "$run/ledra.out" "$run/home" "$ledra"
  local pid=$program_pid window
  window=$(program_window "$pid") || fail "$case: no window"
  wait_for_line "$log" 'Window created' 30 "$pid" >/dev/null || fail "$case: no window line"

  # The Launchpad.
  choose_until_logged "$window" "${launchpad_chooser[@]}" 1 "$log" 'MIDI output changed: lp-standin' \
    || fail "$case: the Launchpad was not chosen"
  wait_for_line "$run/launchpad.log" ' took layout .*mode=programmer' 20 >/dev/null || fail "$case: the Launchpad was not taken over"

  # The audio device: the source's client instead of the server's own.
  # A click that comes as the menu closes may be taken by the menu: click until it opens.
  local dialog=
  for _ in $(seq 10); do
    click "$window" "${audio_settings[@]}"
    dialog=$(timeout 2 xdotool search --sync --onlyvisible --name '^Audio Settings$' 2>/dev/null | head -n1) && break
  done
  [[ -n $dialog ]] || { import -window root "$run/screen.png" 2>/dev/null || true; fail "$case: the audio settings did not open (the screen: $run/screen.png)"; }
  take_next_item "$dialog" "${input_chooser[@]}" || fail "$case: the input chooser did not open"
  wait_until 20 connected "mic:60_bpm" "Ledra:in_1" || fail "$case: the audio source was not connected"
  wmctrl -i -c "$dialog"

  # The DAW's port, in DAW mode.
  start_bg "$run/host.log" "$tools/daw-host" --profile ardour --name daw-host --tracks 2 --scenario "level:0:-6 wait:600"
  wait_for_line "$run/host.log" '^ready ' 20 >/dev/null || fail "$case: daw-host did not start"
  click "$window" "${daw_tab[@]}"
  wait_for_line "$log" 'MODE SWITCH .* DAW' 20 >/dev/null || fail "$case: no switch to DAW mode"
  local mode_switched=$SECONDS
  # The Launchpad's own pair comes first in the port chooser (it was made first).
  choose_until_logged "$window" "${port_chooser[@]}" 2 "$log" 'MCU input opened: daw-host:mackie control' \
    || fail "$case: the port was not chosen"
  wait_for_line "$log" 'MCU input opened: daw-host:mackie control' 20 >/dev/null || fail "$case: the DAW's port was not opened"

  # A parameter is kept within a second of its change, a device as chosen.
  while ((SECONDS - mode_switched < 2)); do sleep 0.2; done
  local marks
  marks=$(wc -l <"$run/launchpad.log")
  local asked
  asked=$(date +%s.%N)
  case $case in
    SIGTERM | SIGHUP | SIGKILL) kill "-${case#SIG}" "$pid" ;;
    display-gone) kill "$display_pid" ;;
    close) wmctrl -i -c "$window" ;;
  esac
  local ended
  ended=$(time_to_end "$pid" "$asked" 5) || { kill -9 "$pid"; fail "$case: still running 5 s later"; }
  reap "$pid"

  local mode_after
  local heard
  heard=$(tail -n +"$((marks + 1))" "$run/launchpad.log")
  mode_after=$(grep -o ' took layout .*mode=[a-z]*' <<<"$heard" | tail -n1 | grep -o 'mode=[a-z]*' || true)
  if [[ $case == SIGKILL ]]; then
    [[ -z $mode_after ]] || fail "$case: the Launchpad heard from a killed program ($mode_after)"
  else
    [[ $mode_after == mode=live ]] || { tail -n 20 "$log" >&2; fail "$case: the Launchpad was not given back in Live mode"; }
    local last
    last=$(tail -n 1 "$log")
    [[ $last == *"=== Shutdown ==="* ]] || { tail -n 20 "$log" >&2; fail "$case: no orderly shutdown"; }
  fi

  # Started again: the three choices are back.
  [[ $case == display-gone ]] && start_display
  marks=$(wc -l <"$run/launchpad.log")
  local lines
  lines=$(wc -l <"$log")
  start_program "$run/ledra-again.out" "$run/home" "$ledra"
  pid=$program_pid
  wait_for_line "$log" 'Window created' 30 "$pid" >/dev/null || fail "$case: no second start"
  local why="tail -n +$((lines + 1)) \"$log\" >&2"
  wait_until 20 has_after "$run/launchpad.log" "$marks" ' took layout .*mode=programmer' \
    || { eval "$why"; fail "$case: the Launchpad was not taken over after the restart"; }
  wait_until 20 has_after "$log" "$lines" 'MCU input opened: daw-host:mackie control' \
    || { eval "$why"; fail "$case: the DAW's port was not opened after the restart"; }
  wait_until 20 connected "mic:60_bpm" "Ledra:in_1" || { eval "$why"; fail "$case: the audio source was not chosen after the restart"; }
  has_after "$log" "$lines" 'MODE SWITCH .* DAW' || { eval "$why"; fail "$case: DAW mode was not kept"; }

  kill -TERM "$pid"
  time_to_end "$pid" "$(date +%s.%N)" 5 >/dev/null || fail "$case: the second run did not quit"
  reap "$pid"
  echo "durability $case: ended in ${ended} s; Launchpad ${mode_after:-left as it was}; choices back after the restart"
  stop_all
}

for c in "${cases[@]}"; do run_case "$c"; done
echo "durability table ok"
