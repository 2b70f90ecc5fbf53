#!/usr/bin/env bash
# Real audio end to end: a JACK server with its dummy driver (or PipeWire,
# with LEDRA_JACK_KIND=pipewire), a test recording made with sox, and the
# program's window metering it.
set -euo pipefail
binary=$1
source "$(dirname "$0")/jack_server.sh"

work=$(mktemp -d)
cleanup() {
  stop_jack_server || true
  rm -rf "$work"
}
trap cleanup EXIT

# Five 1.5 s stretches, left and right at different levels: a tone, a
# brighter tone, a square wave, a loud chord and a quiet tail.
cd "$work"
sox -n -r 48000 -c 2 s1.wav synth 1.5 sine 220 sine 330 remix 1v0.05 2v0.1
sox -n -r 48000 -c 2 s2.wav synth 1.5 sine 440 triangle 330 remix 1v0.2 2v0.35
sox -n -r 48000 -c 2 s3.wav synth 1.5 square 110 sine 660 remix 1v0.5 2v0.8
sox -n -r 48000 -c 2 s4.wav synth 1.5 sine 220 sine 277 remix 1v0.98 2v0.5
sox -n -r 48000 -c 2 s5.wav synth 1.5 sine 220 sine 330 remix 1v0.1 2v0.05
sox s1.wav s2.wav s3.wav s4.wav s5.wav recording.wav

# Eight steady tones, one per input, each in the middle of a pad's range at
# the default bounce (the eighth silent), for eight inputs.
sox -n -r 48000 -c 8 eight.wav synth 6 sine 220 sine 247 sine 262 sine 294 sine 330 sine 349 sine 392 sine 440 \
  remix 1v0.0873 2v0.1451 3v0.2415 4v0.4018 5v0.6693 6v0.98 7v0.2415 8v0

start_jack_server "e2e-$$-$RANDOM" "$work/jackd.log" 512 8 || exit 1

"$binary" "$work/recording.wav" "$work/eight.wav"
