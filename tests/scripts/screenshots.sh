#!/usr/bin/env bash
# Screenshots of the running program in both modes, checked on key pixels:
#  - Audio meter: the program itself on a JACK server (dummy driver, eight
#    capture channels) with tones played into its eight inputs, in the
#    Channels style with the peaks held;
#  - MCU meter: the same window on simulated devices with a DAW sending
#    meters (the soak harness), since no MIDI ports exist here.
# The pictures are kept in the build tree (screenshots/).
set -euo pipefail
source "$(dirname "$0")/program_window.sh"
program=$1
harness=$2
out=$3
settings_tool=$4
mkdir -p "$out"

work=$(mktemp -d)
export HOME=$work/home
mkdir -p "$HOME"
pids=()
cleanup() {
  # The program quits on SIGINT (it ignores SIGTERM); anything left is killed.
  for p in "${pids[@]}"; do kill -INT "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do timeout 5 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }
pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info:; }
expect_pixel() { # image x y hex what
  local got
  got=$(pixel "$1" "$2" "$3")
  [[ "$got" == "$4" ]] || fail "$5 at ($2,$3) is $got, not $4"
}
# words in the accent colour in the status line along the bottom of the preview
status_accent() {
  convert "$1" -crop 416x16+208+427 +repage -fx "(g-r>0.11 && g-b>0.04) ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:
}
expect_status() { # image what
  local n
  n=$(status_accent "$1")
  ((n >= 30)) || fail "status line shows no working device ($2): $n accent pixels"
}
# centre of preview pad (row, column)
pad_x() { echo $((268 + $1 * 37 + 18)); }
pad_y() { echo $((93 + $1 * 37 + 18)); }

# Takes screenshots until a pixel has a colour; the last one stays.
shot_when() { # window file x y hex
  for _ in $(seq 60); do
    import -window "$1" "$2" 2>/dev/null && [[ $(pixel "$2" "$3" "$4") == "$5" ]] && return 0
    sleep 0.25
  done
  return 1
}

# --- Audio meter, the program itself on real audio
export JACK_NO_AUDIO_RESERVATION=1
# A server of this run's own, so no other run's server is met.
export JACK_DEFAULT_SERVER="shots-$$-$RANDOM"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 -C 8 >/dev/null 2>&1 &
pids+=($!)
jack_wait -w -t 10 >/dev/null || fail "no JACK server"
# Every 3 s a half-second burst, then a level 12 dB lower: the peaks held
# above the meters for 1.5 s of each 2.5 s. The eighth input stays silent.
sox -n -r 48000 -c 8 "$work/burst.wav" synth 0.5 sine 220 sine 247 sine 262 sine 294 sine 330 sine 349 sine 392 sine 440 \
  remix 1v0.9 2v0.7 3v0.5 4v0.4 5v0.3 6v0.2 7v0.15 8v0
sox "$work/burst.wav" "$work/quiet.wav" vol 0.25
sox "$work/burst.wav" "$work/quiet.wav" "$work/quiet.wav" "$work/quiet.wav" "$work/quiet.wav" "$work/quiet.wav" "$work/cycle.wav"
sox "$work/cycle.wav" "$work/tone.wav" repeat 6
HOME=$HOME "$settings_tool" --mode audio --style 5 --peak-hold on || fail "cannot write the settings"

"$program" >/dev/null 2>&1 &
program_pid=$!
pids+=($program_pid)
window=$(program_window "$program_pid") || fail "no program window"
# the program's audio client is there before the tone is played into it
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -q '^Ledra:in_1$' && break; sleep 0.05; done
JACK_PLAY_CONNECT_TO='Ledra:in_%d' jack-play "$work/tone.wav" >/dev/null 2>&1 &
pids+=($!)
# taken once the preview shows the tones, and the first input's peak held
# (its sixth pad) above its meter (three pads, once it has fallen) (bounded
# for a loaded machine)
held_shown() { # file
  [[ $(pixel "$1" "$(pad_x 0)" "$(pad_y 2)") != 2A2A26 && $(pixel "$1" "$(pad_x 0)" "$(pad_y 3)") == 2A2A26 \
     && $(pixel "$1" "$(pad_x 0)" "$(pad_y 4)") == 2A2A26 && $(pixel "$1" "$(pad_x 0)" "$(pad_y 7)") == 00FF00 ]]
}
for _ in $(seq 120); do
  import -window "$window" "$out/audio-meter.png" 2>/dev/null && held_shown "$out/audio-meter.png" && break
  sleep 0.25
done
held_shown "$out/audio-meter.png" || fail "the meters never showed the tones with a peak held"
wmctrl -i -c "$window"
wait "$program_pid" || fail "program exit status $?"

shot="$out/audio-meter.png"
expect_pixel "$shot" 100 440 F5F3EE "paper background"
expect_pixel "$shot" 192 200 D4D2C8 "column divider"
expect_pixel "$shot" 300 1 1A6E4A "Audio meter tab bar"
expect_pixel "$shot" "$(pad_x 3)" "$(pad_y 7)" 00FF00 "the fourth input's bottom pad"
expect_pixel "$shot" "$(pad_x 2)" "$(pad_y 7)" 00FF00 "the third input's bottom pad"
expect_pixel "$shot" "$(pad_x 0)" "$(pad_y 0)" 2A2A26 "the first input's top pad (dark at -1 dB)"
expect_pixel "$shot" "$(pad_x 7)" "$(pad_y 7)" 2A2A26 "the silent eighth input"
expect_pixel "$shot" "$(pad_x 0)" "$(pad_y 4)" 2A2A26 "the first input between its meter and its held peak"
expect_status "$shot" "audio arriving"

# --- MCU meter, on simulated devices with DAW traffic
"$harness" --seconds 8 --daw-only --peak-hold >/dev/null 2>&1 &
harness_pid=$!
pids+=($harness_pid)
window=$(program_window "$harness_pid") || fail "no harness window"
shot_when "$window" "$out/mcu-meter.png" 100 440 F5F3EE || fail "no harness picture"
# the DAW's meters in the preview: strip 0's bottom pad lit
shot_when "$window" "$out/mcu-meter.png" "$(pad_x 0)" "$(pad_y 7)" 00FF00 || fail "the DAW's meters never showed"
wait "$harness_pid" || fail "harness failed"

shot="$out/mcu-meter.png"
expect_pixel "$shot" 100 440 F5F3EE "paper background"
expect_pixel "$shot" 500 1 1A1A18 "MCU meter tab bar"
expect_pixel "$shot" 192 200 D4D2C8 "column divider"

lit=0
for row in 0 1 2 3 4 5 6 7; do
  for column in 0 1 2 3 4 5 6 7; do
    [[ $(pixel "$shot" "$(pad_x $column)" "$(pad_y $row)") != 2A2A26 ]] && lit=$((lit + 1))
  done
done
((lit >= 12)) || fail "only $lit lit pads in the DAW picture"
expect_status "$shot" "Launchpad taken over, port receiving"

# the MORE HELP link, underlined in the link colour
link=$(convert "$shot" -crop 164x40+14+395 -format %c histogram:info: | grep -ci '4488EE' || true)
((link > 0)) || fail "no MORE HELP link"
echo "screenshots ok: $out/audio-meter.png $out/mcu-meter.png"
