#!/usr/bin/env bash
# Checks how Ardour drives a Mackie Control surface (handshake per profile,
# meter levels, timing, stop, reconnect) with the MCU probe as the surface.
# Prints "figure <name> <value>" lines; fails when a fact does not hold or a
# figure could not be measured. Three short Ardour runs on private JACK servers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ardour.sh"

tools='' keep=0 seconds=4
while (($#)); do
  case "$1" in
    --tools) tools=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) fail "usage: $0 [--tools DIR] [--keep]" ;;
  esac
done

work=$(mktemp -d /tmp/ardour-facts.XXXXXX)
cleanup() {
  stop_all
  if ((keep)); then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
if [[ -z "$tools" ]]; then
  build_tools "$here" "$work/tools"
  tools=$work/tools
fi

figures=()
figure() { figures+=("$(printf 'figure %-44s %s' "$1" "$2")"); echo "figure $1 $2" >&2; }
at() { echo "${1%% *}"; } # a log line's time stamp
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
need() { # file mark regex seconds what: waits for a line or fails
  wait_after "$1" "$2" "$3" "$4" || { tail -n 30 "$1" >&2; fail "$5"; }
}
# The same for a line stamped at or after a time of the server's clock.
need_since() { # file mark regex seconds time what
  local from=$2
  while need "$1" "$from" "$3" "$4" "$6"; do
    awk -v a="$(at "$found")" -v b="$5" 'BEGIN { exit !(a >= b) }' && return 0
    from=$found_at
  done
}
# Meter lines of a strip between two times, as "time level" pairs.
meters() { # file strip from to
  awk -v s="strip=$2" -v a="$3" -v b="$4" '$2 == "meter" && $3 == s && $1 >= a && $1 <= b { sub("level=", "", $4); print $1, $4 }' "$1"
}
count_lines() { # file regex from to
  awk -v r="$2" -v a="$3" -v b="$4" '$1 >= a && $1 < b && $0 ~ r' "$1" | wc -l
}

ardour_init "$work" "$tools"
ardour_build_session "$seconds"
figure "session build (s)" "$session_build_seconds"

# ---------------------------------------------------------------------------
note "run 1: Universal Pro profile, the surface answers"
ardour_up "Mackie Control Universal Pro" "$tools/mcu-probe" --name surface --wait 600
figure "Ardour start to session loaded (s)" "$ardour_loaded_seconds"
figure "Ardour start to device query (s)" "$ardour_query_seconds"
figure "start-up retries (run 1)" "$ardour_retries"

need "$SURFACE_LOG" 0 ' query id=14$' 10 "the surface saw no query"
query=$(at "$found")
need "$SURFACE_LOG" 0 ' answer id=14$' 10 "the probe did not answer"
need "$SURFACE_LOG" 0 ' meter strip=' 20 "no meter after the answer"
figure "query to first meter (ms)" "$(ms "$query" "$(at "$found")")"
grep -q ' connected$' "$SURFACE_LOG" || fail "no connection line"
figure "connection to query (ms)" "$(ms "$(at "$(grep -m1 ' connected$' "$SURFACE_LOG")")" "$query")"

# Stopped at the start with the meters down.
ardour_stop_at_start
located=$(at "$found")
need_since "$SURFACE_LOG" 0 ' meter strip=1 level=0$' 30 "$located" "strip 1 did not fall to 0 while stopped"
need_since "$SURFACE_LOG" 0 ' meter strip=0 level=0$' 30 "$located" "strip 0 did not fall to 0 while stopped"

# Roll over the tone: 6 on the -18 dBFS track, 12 and overload on the +3 dBFS
# one. Times count from the first sample of the tone on the track outputs.
t=$(mark "$TRANSPORT_LOG") s=$(mark "$SURFACE_LOG") a=$(mark "$AUDIO_LOG")
transport play
need "$TRANSPORT_LOG" "$t" ' mmc deferred-play$' 20 "Ardour did not take the play command"
requested=$(at "$found")
need "$AUDIO_LOG" "$a" ' sound input=0$' 20 "no tone on strip 0's track"
tone=$(at "$found")
figure "play command taken to first tone sample (ms)" "$(ms "$requested" "$tone")"
need "$TRANSPORT_LOG" "$t" ' clock start$' 20 "no MIDI clock start"
figure "first tone sample to MIDI clock start (ms)" "$(ms "$tone" "$(at "$found")")"
need "$SURFACE_LOG" "$s" ' meter strip=0 level=6$' 20 "strip 0 never read 6"
figure "tone start to strip 0 at 6 (ms)" "$(ms "$tone" "$(at "$found")")"
need "$SURFACE_LOG" "$s" ' meter strip=1 level=12$' 20 "strip 1 never read 12"
figure "tone start to strip 1 at 12 (ms)" "$(ms "$tone" "$(at "$found")")"
need "$SURFACE_LOG" "$s" ' overload strip=1 on$' 20 "no overload on strip 1"
figure "tone start to overload on (ms)" "$(ms "$tone" "$(at "$found")")"
need "$AUDIO_LOG" "$a" ' silence input=0 ' 30 "the tone did not end on strip 0's track"
tone_end=$(at "$found")
peak0=$(sed -E 's/.*peak_dbfs=//' <<<"$found")
need "$AUDIO_LOG" "$a" ' silence input=1 ' 30 "the tone did not end on strip 1's track"
peak1=$(sed -E 's/.*peak_dbfs=//' <<<"$found")
figure "tone length on the track output (ms)" "$(ms "$tone" "$tone_end")"
figure "track peaks (dBFS)" "$peak0 $peak1"
awk -v a="$peak0" -v b="$peak1" 'BEGIN { exit !(a > -18.5 && a < -17.5 && b > 2.5 && b < 3.5) }' \
  || fail "the tracks play at $peak0 and $peak1 dBFS, not -18 and +3"
need "$SURFACE_LOG" "$s" ' overload strip=1 off$' 30 "the overload never ended"
figure "tone end to overload off (ms)" "$(ms "$tone_end" "$(at "$found")")"
need "$SURFACE_LOG" "$found_at" ' meter strip=1 level=0$' 30 "strip 1 did not fall to 0 after the tone"
figure "tone end to strip 1 at 0 (ms)" "$(ms "$tone_end" "$(at "$found")")"
need_since "$SURFACE_LOG" "$s" ' meter strip=0 level=0$' 30 "$tone_end" "strip 0 did not fall to 0 after the tone"
after_fall=$(at "$found")
figure "tone end to strip 0 at 0 (ms)" "$(ms "$tone_end" "$after_fall")"

# levels while the tone plays, and how often a strip is sent
read -r max0 n0 gap0 < <(meters "$SURFACE_LOG" 0 "$tone" "$tone_end" \
  | awk 'NR == 1 { first = $1 } { if ($2 > m) m = $2; last = $1 }
         END { printf "%d %d %.1f\n", m, NR, (NR > 1 ? 1000 * (last - first) / (NR - 1) : 0) }')
read -r max1 n1 < <(meters "$SURFACE_LOG" 1 "$tone" "$tone_end" | awk '{ if ($2 > m) m = $2 } END { printf "%d %d\n", m, NR }')
((n0 >= 2 && n1 >= 2)) || fail "too few meters while the tone plays to measure ($n0, $n1)"
[[ $max0 == 6 ]] || fail "strip 0 peaked at $max0, not 6"
[[ $max1 == 12 ]] || fail "strip 1 peaked at $max1, not 12"
overloads=$(count_lines "$SURFACE_LOG" ' overload strip=1 on$' "$tone" "$after_fall")
[[ $overloads == 1 ]] || fail "overload on sent $overloads times over one clip"
figure "strip 0 meter interval while the tone plays (ms)" "$gap0"
figure "strip 0 falling from 6 (level@ms after tone end)" "$(meters "$SURFACE_LOG" 0 "$tone_end" "$after_fall" \
  | awk -v e="$tone_end" '$2 != last { printf "%s%d@%.0f", n++ ? " " : "", $2, 1000 * ($1 - e); last = $2 }')"

# Stop while the tone plays: what do the meters do? Times count from the
# first silent sample on the track output.
s=$(mark "$SURFACE_LOG")
transport locate=1 play
need "$SURFACE_LOG" "$s" ' meter strip=1 level=12$' 20 "no full meter after locate and play"
t=$(mark "$TRANSPORT_LOG") s=$(mark "$SURFACE_LOG") a=$(mark "$AUDIO_LOG")
transport stop
need "$AUDIO_LOG" "$a" ' silence input=1 ' 20 "the track did not go silent at the stop"
stop=$(at "$found")
need "$TRANSPORT_LOG" "$t" ' clock stop$' 20 "no MIDI clock stop"
need "$SURFACE_LOG" "$s" ' overload strip=1 off$' 20 "no overload off after the stop"
figure "stop (last sample) to overload off (ms)" "$(ms "$stop" "$(at "$found")")"
need "$SURFACE_LOG" "$s" ' meter strip=1 level=0$' 30 "strip 1 did not fall to 0 after the stop"
zero=$(at "$found")
figure "stop (last sample) to strip 1 at 0 (ms)" "$(ms "$stop" "$zero")"
# then: ten more meters for strip 1, all 0, or nothing at all
if wait_after "$SURFACE_LOG" "$found_at" ' meter strip=1 ' 10; then
  for _ in $(seq 9); do need "$SURFACE_LOG" "$found_at" ' meter strip=1 ' 10 "meters stopped while stopped"; done
  later=$(meters "$SURFACE_LOG" 1 "$zero" 1e9 | awk '$2 != 0' | wc -l)
  [[ $later == 0 ]] || fail "strip 1 rose again while stopped"
  figure "strip 1 while stopped" "keeps sending 0 every $(meters "$SURFACE_LOG" 1 "$zero" 1e9 \
    | awk 'NR == 1 { f = $1 } { l = $1 } END { printf "%.0f", (NR > 1 ? 1000 * (l - f) / (NR - 1) : 0) }') ms"
else
  figure "strip 1 while stopped" "no meters after 0"
fi

# A disconnect and reconnect brings a new query; the answer brings meters back.
s=$(mark "$SURFACE_LOG")
kill -USR1 "$surface_pid"
need "$SURFACE_LOG" "$s" ' disconnected$' 10 "the probe did not disconnect"
need "$SURFACE_LOG" "$found_at" ' connected$' 10 "the probe did not reconnect"
reconnected=$(at "$found")
need "$SURFACE_LOG" "$found_at" ' query id=14$' 20 "no new query after reconnecting"
figure "reconnect to new query (ms)" "$(ms "$reconnected" "$(at "$found")")"
need "$SURFACE_LOG" "$found_at" ' meter strip=' 20 "no meters after the new answer"

ardour_down
summary=$(grep -m1 '^summary messages=' "$SURFACE_LOG") || fail "no probe summary"
figure "surface traffic, all (messages/s)" "$(sed -E 's/.* rate=([0-9.]+).*/\1/' <<<"$summary")"
figure "surface traffic without meters (messages/s)" "$(sed -E 's/.* non_meter_rate=([0-9.]+).*/\1/' <<<"$summary")"
figure "device queries over two connections" "$(grep -c ' query id=' "$SURFACE_LOG"), ids $(grep -o 'query id=..' "$SURFACE_LOG" | sort -u | cut -d= -f2 | tr '\n' ' ')"
[[ "$summary" =~ \ lost=0$|\ lost=0\  ]] || fail "the probe lost messages: $summary"

# ---------------------------------------------------------------------------
# Without an answer: play the whole tone and count the meters while it sounds.
no_answer_run() { # profile expect(none|meters)
  local profile=$1 expect=$2 a tone tone_end count lines max1
  note "run: $profile, the surface does not answer"
  ardour_up "$profile" "$tools/mcu-probe" --name surface --no-answer --all --wait 600
  ardour_stop_at_start
  a=$(mark "$AUDIO_LOG")
  transport play
  need "$AUDIO_LOG" "$a" ' sound input=0$' 20 "no tone on strip 0's track"
  tone=$(at "$found")
  need "$AUDIO_LOG" "$a" ' silence input=0 ' 30 "the tone did not end"
  tone_end=$(at "$found")
  count=$(count_lines "$SURFACE_LOG" ' meter strip=' "$tone" "$tone_end")
  lines=$(count_lines "$SURFACE_LOG" ' midi ' "$tone" "$tone_end")
  figure "$profile, no answer: meters while the tone sounds" "$count"
  figure "$profile, no answer: messages of any kind meanwhile" "$lines"
  case "$expect" in
    none) ((count == 0)) || fail "$profile sent $count meters without an answer" ;;
    meters)
      ((count > 0)) || fail "$profile sent no meters without an answer"
      max1=$(meters "$SURFACE_LOG" 1 "$tone" "$tone_end" | awk '{ if ($2 > m) m = $2 } END { print m + 0 }')
      [[ $max1 == 12 ]] || fail "$profile: strip 1 peaked at $max1, not 12"
      ;;
  esac
  figure "start-up retries ($profile, no answer)" "$ardour_retries"
  ardour_down
}
no_answer_run "Mackie Control Universal Pro" none
no_answer_run "Mackie Control" meters

printf '%s\n' "${figures[@]}"
echo "ardour facts ok"
