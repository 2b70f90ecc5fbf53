#!/usr/bin/env bash
# The Launchpad stand-in as a process on a private JACK server: real JACK MIDI
# in, one report line per message, and the summary on SIGTERM.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

tools=${1:-}
work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT
if [[ -z "$tools" ]]; then
  build_tools "$here" "$work/build"
  tools=$work/build
fi
for tool in lp-standin daw-transport; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done

start_jack "lpcheck-$$-$RANDOM" "$work/jackd.log"
start_bg "$work/standin.log" "$tools/lp-standin" --name lp-check
standin=$last_pid
wait_for_line "$work/standin.log" '^ready port=lp-check:midi_in ' 10 "$standin" >/dev/null || fail "stand-in not ready"

header=F0002029020D
# Each message as the programmer's reference spells it: layout 0E, lighting 03
# with entries <type> <LED index> <data>.
messages=(
  "raw=${header}0301510000F7"           # lighting while still in Live mode: no effect
  "raw=${header}0E01F7"                 # Programmer mode
  "raw=${header}0303517F0000F7"         # RGB red, top-left pad (81)
  "raw=${header}0300120503127F7F7FF7"   # palette 5 at 18 (bottom-right pad), white at 18 again
  "raw=${header}03035B000A0BF7"         # RGB on the first top-row button (91)
  "raw=${header}030351800000F7"         # a byte >= 0x80: framing error
  "raw=905105"                          # a note: not taken
  "raw=${header}03035A7F0000F7"         # index 90 is no LED
)
"$tools/daw-transport" --to lp-check:midi_in "${messages[@]}" >"$work/send.log" 2>&1 || fail "cannot send"

stop_pid "$standin" TERM
log=$work/standin.log

line() { sed -n "$1p" <(grep -E ' n=[0-9]+ ' "$log"); }
expect() { # line-number regex what
  [[ "$(line "$1")" =~ $2 ]] || { cat "$log" >&2; fail "$3: $(line "$1")"; }
}
expect 1 ' took lighting-in-live entries=1 mode=live ' "lighting in Live mode"
expect 2 ' took layout mode=programmer .* lit=(\.{8}/){7}\.{8} ' "Programmer mode starts dark"
expect 3 ' took lighting entries=1 .* lit=#\.{7}/' "red top-left pad"
expect 3 ' grid=7f0000,000000,' "red as 7-bit RGB"
expect 4 ' took lighting entries=2 .* grid=[^ ]*,7f7f7f( |$)' "the later entry for one LED wins"
expect 5 ' took lighting entries=1 ' "top-row button"
expect 6 ' ignored framing .* bytes=F0002029020D030351800000F7' "framing error"
expect 7 ' ignored not-sysex ' "a note"
expect 8 ' ignored bad-entry ' "index 90"

summary=$(grep '^summary ' "$log") || fail "no summary"
[[ "$summary" =~ ^summary\ mode=programmer\ taken=5\ unparsed=3\ live_lighting=1\ lost=0\  ]] || fail "summary: $summary"
[[ "$summary" =~ \ lit=#\.{7}/(\.{8}/){6}\.{7}#\  ]] || fail "summary picture: $summary"
[[ "$summary" =~ \ top=000a0b,000000, ]] || fail "summary top row: $summary"
echo "launchpad stand-in ok"
