#!/usr/bin/env bash
# daw-host's host models against the minimal surface mcu-probe on a private
# JACK server: each profile's start-up bytes, questions and meter policy.
#   host_models_check.sh [TOOLS-DIR]     (builds the tools when none is given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

tools=${1:-}
work=$(mktemp -d /tmp/host-models.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
if [[ -z "$tools" ]]; then
  build_tools "$here" "$work/build"
  tools=$work/build
fi
for tool in daw-host mcu-probe daw-transport; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done

start_jack "hostmodels-$$-$RANDOM" "$work/jackd.log"

# Runs one host with a scenario against the probe until the scenario is done;
# host=<its log>, probe=<the probe's log>. Extra words go to the probe.
run_host() { # label profile scenario [probe options...]
  local label=$1 profile=$2 scenario=$3
  shift 3
  host=$work/$label.host.log probe=$work/$label.probe.log
  start_bg "$host" "$tools/daw-host" --profile "$profile" --name "h-$label" --tracks 2 --all --scenario "$scenario"
  local host_pid=$last_pid
  wait_for_line "$host" '^ready ' 10 "$host_pid" >/dev/null || fail "$label: daw-host did not start"
  local ports="mackie control"
  [[ $profile == protools ]] && ports=HUI
  start_bg "$probe" "$tools/mcu-probe" --name "p-$label" --all --quiet-meters --wait 10 \
    --daw-out "h-$label:$ports out" --daw-in "h-$label:$ports in" "$@"
  local probe_pid=$last_pid
  if [[ -n "${during:-}" ]]; then "$during" "$label"; fi
  wait_for_line "$host" ' scenario done$' 30 "$host_pid" >/dev/null || { tail -n 20 "$host" >&2; fail "$label: no end"; }
  # the probe has had everything sent up to the end (one line per message
  # each side, and a busy server can be well behind the host's clock)
  local sent deadline=$((SECONDS + 20))
  sent=$(sed -n '1,/ scenario done$/p' "$host" | grep -cE '^[0-9.]+ (sent|asked) ')
  while (($(grep -c ' midi ' "$probe") < sent)); do
    ((SECONDS < deadline)) || fail "$label: the probe got $(grep -c ' midi ' "$probe") of $sent messages"
    sleep 0.05
  done
  stop_pid "$probe_pid"
  stop_pid "$host_pid"
  grep -q '^summary profile=' "$host" || fail "$label: no summary"
  note "$label: $(grep '^summary profile=' "$host" | cut -c1-150)"
}

# Lines of a log between two step numbers (the first step's line on to the
# second's, exclusive; 0 = from the start, "end" = to the end).
between() { # file from-step to-step
  awk -v a="$2" -v b="$3" '
    a == 0 { on = 1 }
    $2 == "step" && $3 == a { on = 1 }
    $2 == "step" && $3 == b { on = 0 }
    $2 == "scenario" && b == "end" { on = 0 }
    on' "$1"
}
count() { grep -c -E -- "$2" <<<"$1" || true; }
expect_count() { # what text regex expected-count-expression
  local n
  n=$(count "$2" "$3")
  # shellcheck disable=SC2086
  if ! (( n $4 )); then echo "$2" | tail -n 30 >&2; fail "$1: $n lines of /$3/, expected $4"; fi
}
levels_of() { grep -oE "strip=$2 level=[0-9]+" <<<"$1" | cut -d= -f3 | tr '\n' ' '; }
question_summary() { grep "^summary question=$2 " "$1" || fail "no summary for the question $2 in $1"; }

# JACK drops the MIDI of a client that missed its cycle; a profile whose
# checks failed while the server reported such an xrun (a loaded machine) is
# run again, at most three times. Any other failure ends the test.
attempt() { # check-function
  local try before
  for try in 1 2 3; do
    before=$(grep -c 'XRun' "$work/jackd.log" || true)
    # the subshell ends what it started, never the server
    if (first=${#daw_pids[@]}
      trap 'for ((i = ${#daw_pids[@]} - 1; i >= first; i--)); do stop_pid "${daw_pids[i]}"; done' EXIT
      "$1"); then return 0; fi
    (($(grep -c 'XRun' "$work/jackd.log" || true) > before)) || fail "$1"
    note "$1 failed during a JACK xrun (attempt $try)"
  done
  fail "$1: three attempts, each with a JACK xrun"
}

# --- REAPER: no question; MCUReset's meter modes, then every overload cleared;
# meters only while the reading is at or above its own 50 dB/s model.
check_reaper() {
  run_host reaper reaper "steady:0:-6:1 burst:1:-3 wait:1"
  midi=$(grep -E ' midi (F0 00 00 66 14 20|D0 .F)' "$probe" | sed -E 's/^[0-9.]+ midi //')
  expected=$(for i in 0 1 2 3 4 5 6 7; do echo "F0 00 00 66 14 20 0$i 03 F7"; done; for i in 0 1 2 3 4 5 6 7; do echo "D0 ${i}F"; done)
  [[ "$(head -n 16 <<<"$midi")" == "$expected" ]] || { echo "$midi" | head -n 20 >&2; fail "reaper: start-up meter bytes"; }
  grep -q ' asked ' "$host" && fail "reaper: asked something"
  steady=$(between "$host" 1 2)
  expect_count reaper-steady "$steady" 'sent meter strip=0 level=11$' '>= 5'
  expect_count reaper-steady "$steady" 'sent meter strip=0 level=([0-9]|10|12|13)$' '== 0'
  after=$(between "$host" 2 end)
  # one message for the peak, nothing while it falls, and silence never sent
  [[ "$(levels_of "$after" 1)" == "12 " ]] || fail "reaper: after the burst strip 1 sent: $(levels_of "$after" 1)"
  expect_count reaper-fall "$after" 'sent meter strip=0 ' '== 0'
}

# --- Live: asks for the version at once and once more 3 s later unanswered;
# meters every 100 ms while not zero, then one zero. (The gap is on the host's
# clock: a dummy server's frame clock falls behind on a busy machine.)
check_live() {
  run_host live live "steady:0:-6:0.6 wait:4.5"
  asks=$(grep -E ' asked version at=[0-9]+ bytes=F0 00 00 66 14 13 00 F7$' "$host" | grep -oE 'at=[0-9]+' | cut -d= -f2)
  [[ $(wc -l <<<"$asks") == 2 ]] || fail "live: asked $(wc -l <<<"$asks") times in 5.1 s"
  gap=$(awk 'NR == 1 { a = $1 } NR == 2 { printf "%.2f", ($1 - a) / 1000 }' <<<"$asks")
  awk -v g="$gap" 'BEGIN { exit !(g >= 2.5 && g <= 4.5) }' || fail "live: asked again after $gap s"
  [[ "$(question_summary "$host" version)" == *" asked=2 answered=0 unanswered=2 "* ]] || fail "live: question summary"
  steady=$(between "$host" 1 2)
  expect_count live-steady "$steady" 'sent meter strip=0 level=10$' '>= 3'
  # after the steady: one zero, then nothing until the 3 s refresh resends one
  after=$(sed -n "/ step 2 /,/ asked version /p" "$host")
  [[ "$(levels_of "$after" 0)" == "0 " ]] || fail "live: after the steady strip 0 sent: $(levels_of "$after" 0)"

  # A version whose second byte is above '2' is a Pro unit: meters stop.
  answer_version_pro() {
    wait_for_line "$host" ' asked version ' 10 >/dev/null || fail "live-pro: not asked"
    # first a reply Live has no use for (the device-query answer other hosts want)
    "$tools/daw-transport" --name "t-$1" --to "h-$1:mackie control in" --wait 10 \
      raw=F0000066140150524F4245303111223344F7 raw=F0000066141456332E3030F7 \
      >"$work/$1.send.log" 2>&1 || fail "live-pro: cannot answer"
  }
  during=answer_version_pro run_host live-pro live "await:answer:5 steady:0:-6:0.5"
  grep -q ' answered version after [0-9]* ms bytes=F0 00 00 66 14 14 56 33 2E 30 30 F7$' "$host" || fail "live-pro: answer not taken"
  grep -q ' version says pro: meters off$' "$host" || fail "live-pro: not taken as a Pro unit"
  grep -q ' unparsed F0 00 00 66 14 01 50 52 4F 42 45 30 31 11 22 33 44 F7$' "$host" || fail "live-pro: a reply it cannot read passed"
  expect_count live-pro "$(between "$host" 2 end)" ' sent meter ' '== 0'
  [[ "$(question_summary "$host" version)" == *" once_per_request=yes"* ]] || fail "live-pro: question summary"
}

# --- Bitwig (DrivenByMoss): horizontal LCD meters, each strip zeroed and set
# to signal LED; a meter only when its value changed.
check_bitwig() {
  run_host bitwig bitwig "steady:0:-6:0.6 burst:1:-3 wait:0.5"
  midi=$(grep -E ' midi (F0 00 00 66 14 2[01]|D0 )' "$probe" | sed -E 's/^[0-9.]+ midi //' | head -n 17)
  expected=$(echo "F0 00 00 66 14 21 00 F7"; for i in 0 1 2 3 4 5 6 7; do echo "D0 ${i}0"; echo "F0 00 00 66 14 20 0$i 01 F7"; done)
  [[ "$midi" == "$expected" ]] || { echo "$midi" >&2; fail "bitwig: start-up meter bytes"; }
  [[ "$(levels_of "$(between "$host" 1 2)" 0)" == "12 " ]] || fail "bitwig: steady sent $(levels_of "$(between "$host" 1 2)" 0)"
  [[ "$(levels_of "$(between "$host" 2 end)" 1)" == "12 0 " ]] || fail "bitwig: burst sent $(levels_of "$(between "$host" 2 end)" 1)"
}

# --- FL: overloads cleared, meters off, horizontal, meters on; a meter on
# every idle while not zero, one zero, then no more zeros; arm flashes while
# recording.
check_fl() {
  run_host fl fl "steady:0:-6:0.6 burst:1:-3 wait:0.5 arm:1:on record:on wait:0.2"
  midi=$(grep -E ' midi (F0 00 00 66 14 2[01]|D0 .F)' "$probe" | sed -E 's/^[0-9.]+ midi //' | head -n 25)
  expected=$(for i in 0 1 2 3 4 5 6 7; do echo "D0 ${i}F"; done
    for i in 0 1 2 3 4 5 6 7; do echo "F0 00 00 66 14 20 0$i 00 F7"; done
    echo "F0 00 00 66 14 21 00 F7"
    for i in 0 1 2 3 4 5 6 7; do echo "F0 00 00 66 14 20 0$i 03 F7"; done)
  [[ "$midi" == "$expected" ]] || { echo "$midi" >&2; fail "fl: start-up meter bytes"; }
  steady=$(between "$host" 1 2)
  expect_count fl-steady "$steady" 'sent meter strip=0 level=7$' '>= 5'
  [[ "$(levels_of "$(between "$host" 2 4)" 0)" == "0 " ]] || fail "fl: after the steady strip 0 sent $(levels_of "$(between "$host" 2 4)" 0)"
  [[ "$(levels_of "$(between "$host" 2 4)" 1)" == "9 0 " ]] || fail "fl: burst sent $(levels_of "$(between "$host" 2 4)" 1)"
  grep -q ' sent arm strip=1 on$' "$host" && grep -q ' sent arm strip=1 flash$' "$host" || fail "fl: arm not lit, then flashing"
  grep -q ' midi 90 01 01$' "$probe" || fail "fl: no flashing arm note on the wire"
}

# --- Cakewalk: asks for the serial number on every refresh and sends
# nothing else until it has it; then every strip on every refresh.
check_cakewalk() {
  answer_serial() {
    wait_for_line "$host" ' asked serial ' 10 >/dev/null || fail "cakewalk: not asked"
    local t=$SECONDS
    # let it ask a few times unanswered first
    while (($(grep -c ' asked serial ' "$host") < 6)); do
      ((SECONDS - t < 10)) || fail "cakewalk: asked only $(grep -c ' asked serial ' "$host") times"
      sleep 0.05
    done
    "$tools/daw-transport" --name "t-$1" --to "h-$1:mackie control in" --wait 10 raw=F0000066141B4C45445241303031F7 \
      >"$work/$1.send.log" 2>&1 || fail "cakewalk: cannot answer"
  }
  during=answer_serial run_host cakewalk cakewalk "await:answer:10 steady:0:-6:0.5"
  before=$(sed -n '/ session start$/,/ answered serial /p' "$host")
  expect_count cakewalk-before "$before" ' sent (meter|overload) ' '== 0'
  asks=$(grep -E ' asked serial at=[0-9]+ bytes=F0 00 00 66 14 1A 00 F7$' <<<"$before" | grep -oE 'at=[0-9]+' | cut -d= -f2)
  gap=$(awk 'NR > 1 { g = $1 - p; if (g > m) m = g } { p = $1 } END { printf "%.3f", m / 1000 }' <<<"$asks")
  awk -v g="$gap" 'BEGIN { exit !(g < 0.3) }' || fail "cakewalk: a gap of $gap s between two asks"
  after=$(sed -n '/ answered serial /,$p' "$host")
  expect_count cakewalk-after "$after" ' asked serial ' '<= 1'
  [[ "$(question_summary "$host" serial)" == *" answered=1 "* ]] || fail "cakewalk: $(question_summary "$host" serial)"
  steady=$(between "$host" 2 end)
  expect_count cakewalk-steady "$steady" 'sent meter strip=0 level=11$' '>= 3'
  expect_count cakewalk-steady "$steady" 'sent meter strip=7 level=0$' '>= 3'
}

# --- Ardour: the four device questions 100 ms after both ports connect; the
# Universal Pro profile sends nothing until answered, then every meter every
# 100 ms, falling by itself after the signal.
check_ardour() {
  run_host ardour ardour "await:answer:5 steady:0:-6:0.6 burst:1:-3 wait:1.5"
  grep -qE ' asked device-query at=[0-9]+ bytes=F0 00 00 66 14 00 F7$' "$host" || fail "ardour: no device query"
  expect_count ardour-others "$(cat "$host")" ' asked other-device-query expects=none at=[0-9]+ bytes=F0 00 00 66 1[501] 00 F7$' '== 3'
  [[ "$(question_summary "$host" device-query)" == *" asked=1 answered=1 unanswered=0 again=0 once_per_request=yes"* ]] \
    || fail "ardour: $(question_summary "$host" device-query)"
  expect_count ardour-steady "$(between "$host" 2 3)" 'sent meter strip=0 level=10$' '>= 4'
  fall=$(levels_of "$(between "$host" 3 end)" 1)
  distinct=$(tr ' ' '\n' <<<"$fall" | grep -v '^$' | uniq | wc -l)
  ((distinct >= 4)) || fail "ardour: the burst fell through only $distinct values: $fall"
  sort -n -r -c <<<"$(tr ' ' '\n' <<<"$fall" | grep -v '^$')" 2>/dev/null || fail "ardour: the fall rose again: $fall"

  run_host ardour-unanswered ardour "await:answer:1" --no-answer
  grep -q ' await timed out$' "$host" || fail "ardour: went on without an answer"
  expect_count ardour-unanswered "$(cat "$host")" ' sent (meter|overload|lcd|led) ' '== 0'
  run_host ardour-mc ardour-mc "steady:0:-6:0.5" --no-answer
  expect_count ardour-mc "$(between "$host" 1 end)" 'sent meter strip=0 level=10$' '>= 3'
}

# --- Pro Tools (HUI): a ping a second; both sides of a meter on every look
# while not 0 at HUI's segments (-6 dBFS is segment 9), then one 0; rec/rdy
# as zone then port 7; nothing of Mackie Control. The probe does not answer
# pings: the surface never comes online. An answer 90 00 7F brings it
# online; an echo of the ping does not.
check_protools() {
  answer_ping() {
    wait_for_line "$host" ' sent ping$' 10 >/dev/null || fail "protools: no ping"
    "$tools/daw-transport" --name "t-$1" --to "h-$1:HUI in" --wait 10 raw=900000 raw=B02F47 \
      >"$work/$1.send.log" 2>&1 || fail "protools: cannot echo"
    while (($(grep -c ' sent ping$' "$host") < 3)); do sleep 0.05; done
    "$tools/daw-transport" --name "t2-$1" --to "h-$1:HUI in" --wait 10 raw=90007F \
      >>"$work/$1.send.log" 2>&1 || fail "protools: cannot answer"
  }
  during=answer_ping run_host protools protools "steady:0:-6:0.6 wait:0.3 arm:1:on wait:4.5"
  midi=$(sed -E -n 's/^[0-9.]+ midi //p' "$probe")
  expect_count protools-mackie "$midi" '^(D0|F0 00 00 66 14)' '== 0'
  expect_count protools-names "$midi" '^F0 00 00 66 05 00 10 0[0-7] ' '>= 8'
  steady=$(between "$host" 1 2)
  expect_count protools-left "$steady" 'sent meter strip=0 level=9 side=0$' '>= 5'
  expect_count protools-right "$steady" 'sent meter strip=0 level=9 side=1$' '>= 5'
  expect_count protools-others "$steady" 'sent meter strip=[1-7] level=[1-9]' '== 0'
  [[ "$(grep -oE 'strip=0 level=[0-9]+ side=0' <<<"$(between "$host" 2 end)" | cut -d' ' -f2 | tr '\n' ' ')" == "level=0 " ]] \
    || fail "protools: after the steady strip 0's left sent $(grep -oE 'strip=0 level=[0-9]+ side=0' <<<"$(between "$host" 2 end)")"
  grep -q -x 'B0 0C 01' <<<"$midi" && grep -q -x 'B0 2C 47' <<<"$midi" || fail "protools: no rec/rdy LED for strip 1"
  pings=$(grep -oE '^[0-9.]+ sent ping$' "$host" | cut -d' ' -f1)
  gaps=$(awk 'NR > 1 { printf "%.2f ", $1 - p } { p = $1 }' <<<"$pings")
  awk -v g="$gaps" 'BEGIN { n = split(g, a, " "); for (i = 1; i <= n; ++i) if (a[i] < 0.8 || a[i] > 1.3) exit 1; exit n < 2 }' \
    || fail "protools: pings $gaps s apart"
  grep -q ' unparsed 90 00 00$' "$host" || fail "protools: an echo of the ping was taken"
  grep -q ' unparsed B0 2F 47$' "$host" || fail "protools: a port without its zone was taken"
  grep -q ' surface online$' "$host" || fail "protools: the answer did not bring the surface online"
  [[ $(grep -m1 -E ' (alive after|surface online)' "$host" | cut -d' ' -f2) == alive ]] || fail "protools: online before an answer"
  grep -q ' surface offline$' "$host" || fail "protools: no offline after the answers stopped"
}

for profile in reaper live bitwig fl cakewalk ardour protools; do attempt "check_$profile"; done

echo "host models ok"
