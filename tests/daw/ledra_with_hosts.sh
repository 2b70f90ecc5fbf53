#!/usr/bin/env bash
# Ledra, the real program, as the Mackie Control surface of one modelled host
# (daw-host) on a private JACK server, with the Launchpad stand-in; for Pro
# Tools (protools) as its HUI surface:
#   ledra_with_hosts.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR ardour|reaper|live|bitwig|fl|cakewalk|protools [--ask-every MS]
# With --ask-every the host also repeats its question every MS ms, answered
# or not: Ledra must answer no request twice and log its first answer once.
# Set up as a user leaves it (DAW mode, the host's port, the stand-in), Ledra
# must answer each of the host's questions once per request (and log the first
# answer once), show a record-arm pad, show a steady signal steadily (no drop
# and rise back while the host keeps sending one level), take a single peak to
# dark when the host sends 0 or by itself after the host's last level as the
# Mackie Control falls (the first division after 300 ms, 100 % to dark in
# 1.8 s), and send nothing the stand-in or the host cannot read. A HUI host's
# pings must each be answered, the surface never going offline.
# Every check is reported (a "measured" line each); the run fails if any failed
# (after one more try when JACK lost cycles meanwhile).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/../scripts/program_window.sh"

(($# == 4 || $# == 6)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR PROFILE [--ask-every MS]"
arguments=("$@")
ledra=$1 settings_tool=$2 tools=$3 profile=$4
host_options=("${@:5}")
asking_often=0
if (($# == 6)); then
  [[ $5 == --ask-every ]] || fail "unknown option '$5'"
  asking_often=1
fi
[[ -x "$ledra" && -x "$settings_tool" ]] || fail "no program or settings tool"
for tool in daw-host lp-standin; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done

# The questions each host waits on, and whether it keeps sending a steady level
# (Bitwig's DrivenByMoss sends a meter only when it changed).
protocol="Mackie Control" port="daw-host:mackie control"
case $profile in
  ardour) questions=device-query keeps_sending=1 ;;
  live) questions=version keeps_sending=1 ;;
  cakewalk) questions=serial keeps_sending=1 ;;
  reaper | fl) questions= keeps_sending=1 ;;
  bitwig) questions= keeps_sending=0 ;;
  protools) questions= keeps_sending=1 protocol=HUI port="daw-host:HUI" ;;
  *) fail "unknown profile '$profile'" ;;
esac

work=$(mktemp -d /tmp/ledra-hosts.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

start_jack "hosts-$$-$RANDOM" "$work/jackd.log"
launchpad_log=$work/launchpad.log host_log=$work/host.log
# Both directions of the Launchpad's port, its buttons pressed through a pipe.
buttons=$work/buttons
mkfifo "$buttons"
start_bg "$launchpad_log" "$tools/lp-standin" --name lp-standin --port midi_in --out-port midi_out --commands "$buttons"
launchpad_pid=$last_pid
wait_for_line "$launchpad_log" '^ready ' 20 "$launchpad_pid" >/dev/null || fail "the Launchpad stand-in did not start"

# Strips 0-2 have tracks: 2 is armed and disarmed, 0 gets a steady -6 dBFS,
# then 1 a single -3 dBFS peak. The scenario starts once Ledra holds the
# Launchpad; a host that asks first gets up to 10 s for the answer.
scenario="await:go:120"
[[ -n "$questions" ]] && scenario+=" await:answer:10"
scenario+=" arm:2:on wait:1.5 arm:2:off wait:1.5 steady:0:-6:4 burst:1:-3 wait:6"
start_bg "$host_log" "$tools/daw-host" --profile "$profile" --name daw-host --tracks 3 --scenario "$scenario" "${host_options[@]}"
host_pid=$last_pid
wait_for_line "$host_log" '^ready ' 20 "$host_pid" >/dev/null || fail "daw-host did not start"

home=$work/home
mkdir -p "$home"
HOME=$home "$settings_tool" --mode daw --mcu-port "$port" --launchpad "lp-standin:midi" --protocol "$protocol" \
  || fail "cannot write Ledra's settings"
ledra_log="$home/.config/Ledra Launchpad Mini MK3/Ledra Launchpad Mini MK3.log"
start_bg "$work/ledra.out" env HOME="$home" "$ledra"
ledra_pid=$last_pid

explain() {
  echo "--- the host" >&2
  grep -v -E ' sent (meter|timecode) ' "$host_log" | tail -n 15 >&2
  echo "--- the Launchpad stand-in" >&2
  tail -n 8 "$launchpad_log" | cut -c1-160 >&2
  echo "--- Ledra's log" >&2
  grep -v -E 'PROBE|RATE' "$ledra_log" 2>/dev/null | tail -n 15 >&2
}
need() { # file regex seconds what
  wait_for_line "$1" "$2" "$3" >/dev/null || { explain; fail "$4"; }
}
need "$ledra_log" "MCU input opened: $port" 30 "Ledra did not open the host's port"
need "$ledra_log" "MCU output opened: $port" 30 "Ledra did not open the host's answer port"
need "$ledra_log" "DAW protocol: $protocol" 10 "Ledra did not speak $protocol"
need "$launchpad_log" ' took layout .*mode=programmer' 30 "the Launchpad was not taken over"
need "$host_log" ' session start$' 30 "the host's ports were not connected"
kill -USR1 "$host_pid"
need "$host_log" ' scenario done$' 90 "the scenario did not finish"
need "$ledra_log" 'Launchpad buttons: lp-standin:midi' 10 "the Launchpad's buttons were not opened"

# The Launchpad's buttons reach the host: BANK right and left (the arrows), and
# the REC/RDY of strip 3 (its arm pad, bottom row, third column: LED 13), each
# pressed and released: a Mackie Control button's note (7F pressed, 00
# released), or a HUI switch's zone then port (40 while pressed; the bank
# moves are zone 0A ports 3 and 1, a strip's rec/rdy port 7 of its zone).
if [[ $protocol == HUI ]]; then
  buttons_pressed=("94 B0 0F 0A|B0 2F 43|B0 2F 03" "93 B0 0F 0A|B0 2F 41|B0 2F 01" "13 B0 0F 02|B0 2F 47|B0 2F 07")
else
  # (a release may reach the host as a note-off: PipeWire's JACK MIDI makes
  # one of a note-on with velocity 0)
  buttons_pressed=("94 90 2F 7F|90 2F 7F|(90 2F 00|80 2F ..)" "93 90 2E 7F|90 2E 7F|(90 2E 00|80 2E ..)" "13 90 02 7F|90 02 7F|(90 02 00|80 02 ..)")
fi
press_times=()
for button in "${buttons_pressed[@]}"; do
  led=${button%% *}
  IFS='|' read -r first press release <<<"${button#* }"
  echo "press $led" >"$buttons"
  need "$launchpad_log" " sent press:$led " 10 "the stand-in did not press $led"
  need "$host_log" " received $press$" 10 "the host did not hear the press of $led"
  echo "release $led" >"$buttons"
  need "$host_log" " received $release$" 10 "the host did not hear the release of $led"
  pressed=$(grep -m1 " sent press:$led " "$launchpad_log" | cut -d' ' -f1)
  # from the press to the host's first message of it
  heard=$(awk -v t="$pressed" -v m="$first" '$1 >= t && $2 == "received" && substr($0, index($0, "received ") + 9) == m { print $1; exit }' "$host_log")
  press_times+=("$(awk -v a="$pressed" -v b="$heard" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
done
need "$host_log" ' armed track=2 on$' 10 "REC/RDY did not arm the track"

# Closed as a user closes it, then the summaries.
if window=$(program_window "$ledra_pid"); then
  wmctrl -i -c "$window" || true
  timeout 20 tail --pid="$ledra_pid" -f /dev/null || note "Ledra did not quit after its window was closed"
fi
stop_pid "$ledra_pid"
stop_pid "$host_pid"
stop_pid "$launchpad_pid"

failures=0
measured() { echo "measured ($profile): $*"; }
check() { # condition-status what
  if [[ $1 == 0 ]]; then echo "ok ($profile): $2"; else echo "FAILED ($profile): $2"; failures=$((failures + 1)); fi
}

step_time() { # text of a step: the time its line was printed
  awk -v s="$1" '$2 == "step" && $4 == s { print $1; exit }' "$host_log"
}
t_arm_on=$(step_time arm:2:on) t_arm_off=$(step_time arm:2:off)
t_steady=$(step_time steady:0:-6:4) t_burst=$(step_time burst:1:-3)
t_end=$(awk '$2 == "scenario" { print $1; exit }' "$host_log")

# The grid over time: "<time> <lit pads per column 0..7> <column 2 top to bottom>"
# from every picture the stand-in reported (its rows run top to bottom).
awk '/ took (lighting|layout) / && / lit=[.#\/]+ / {
       match($0, / lit=[.#\/]+ /); lit = substr($0, RSTART + 5, RLENGTH - 6)
       line = $1; col2 = ""
       for (c = 0; c < 8; ++c) {
         n = 0
         for (r = 0; r < 8; ++r) if (substr(lit, r * 9 + c + 1, 1) == "#") ++n
         line = line " " n
       }
       for (r = 0; r < 8; ++r) col2 = col2 substr(lit, r * 9 + 3, 1)
       print line, col2
     }' "$launchpad_log" >"$work/grid.txt"
grid_between() { awk -v a="$1" -v b="$2" '$1 >= a && $1 < b' "$work/grid.txt"; }
timeline() { # column from to: "count@seconds-after-from ..."
  grid_between "$2" "$3" | awk -v c="$1" -v t0="$2" '{ v = $(c + 2); if (NR == 1 || v != last) printf "%d@%.2f ", v, $1 - t0; last = v }'
}

# --- questions: each request answered exactly once
# A cycle in which JACK could not run Ledra's client in time (the server logs
# "client = Ledra… was not finished") leaves its output port's buffer as it
# was, and the host reads the last cycle's messages again: at 100 questions a
# second that repeats at most the three answers of a cycle. Those repeats are
# JACK's, not Ledra's; only they are allowed.
ledra_late=$(grep -c 'XRun: client = Ledra.* was not finished' "$work/jackd.log" || true)
repeats_allowed=$((3 * ${ledra_late:-0}))
for q in $questions; do
  summary=$(grep "^summary question=$q " "$host_log" || echo "none")
  answered=$(grep -m1 -oE " answered $q after [0-9]+ ms" "$host_log" | grep -oE '[0-9]+ ms' || echo "never")
  measured "question $q: $(grep -oE 'asked=[0-9]+ answered=[0-9]+ unanswered=[0-9]+ again=[0-9]+' <<<"$summary"), first answer after $answered"
  if ((asking_often)); then
    # Asked faster than the window's tick may come round on a busy machine:
    # a request may go unanswered, none may be answered twice.
    again=$(grep -oE ' again=[0-9]+' <<<"$summary" | cut -d= -f2)
    status=0 && [[ "$summary" =~ \ answered=[1-9][0-9]*\  ]] && ((${again:-1} <= repeats_allowed)) || status=1
    ((ledra_late > 0)) && measured "JACK ran Ledra's client late $ledra_late times: up to $repeats_allowed repeated answers are JACK's"
    check $status "the host's $q question, asked again and again, never answered twice"
  else
    status=0 && [[ "$summary" == *" once_per_request=yes"* ]] || status=1
    check $status "the host's $q question answered once per request"
  fi
  case $q in
    device-query) line='MCU handshake answered' ;;
    version) line='MCU version request answered' ;;
    serial) line='MCU serial number request answered' ;;
  esac
  logged=$(tr -d '\r' <"$ledra_log" | grep -c "$line\$" || true)
  measured "Ledra's log: '$line' ${logged} times; $(tr -d '\r' <"$ledra_log" | grep -m1 -oE 'MCU questions answered since the port opened: .*' || echo 'no counts line')"
  status=0 && ((logged == 1)) || status=1
  if ((asking_often)); then
    # Ledra counts what it sent, the host what reached it before the end; a
    # host asks one kind of question.
    host_answered=$(grep -oE ' answered=[0-9]+' <<<"$summary" | cut -d= -f2)
    sent=$(tr -d '\r' <"$ledra_log" | grep -m1 -oE 'MCU questions answered since the port opened: .*' \
      | grep -oE '[0-9]+ (device quer|version request|serial number request)' | head -n1 | cut -d' ' -f1)
    ((${sent:-0} + repeats_allowed >= ${host_answered:-1})) || status=1
  fi
  check $status "Ledra logs its first answer to the $q question once (and the count when the port closes)"
done

# --- record arm: the armed strip shows only its bottom pad, then goes dark.
# Judged by the picture standing 0.2 s before the next step, since the host's
# step times and the stand-in's times may differ by a period.
picture_at() { awk -v t="$1" '$1 <= t { line = $0 } END { print line }' "$work/grid.txt"; }
armed=$(picture_at "$(awk -v t="$t_arm_off" 'BEGIN { print t - 0.2 }')" | awk '$10 == ".......#" { print $1 }')
disarmed=$(picture_at "$(awk -v t="$t_steady" 'BEGIN { print t - 0.2 }')" | awk '$10 == "........" { print $1 }')
measured "arm pad: column 2 $(grid_between "$t_arm_on" "$t_steady" | awk '{ if ($10 != l) printf "%s@%.2f ", $10, $1 - t0; l = $10 }' t0="$t_arm_on")"
status=0 && [[ -n "$armed" && -n "$disarmed" ]] || status=1
check $status "the armed strip shows its arm pad, and loses it when disarmed"

# --- steady: the level the host sent, shown without a drop and rise back
level=$(awk -v a="$t_steady" -v b="$t_burst" '$1 >= a && $1 < b && $2 == "sent" && $4 == "strip=0" { sub("level=", "", $5); n[$5]++ }
          END { for (l in n) if (n[l] > best) { best = n[l]; pick = l } print pick }' "$host_log")
if [[ -z "$level" ]]; then
  measured "steady: the host sent no meter for strip 0"
  check 1 "a steady signal shows steadily"
else
  # pads lit per level: the DAW level table's top lit index {8,7,6,5,4,3,3,2,2,2,1,1,0,0}
  pads=$(awk -v l="$level" 'BEGIN { split("8 7 6 5 4 3 3 2 2 2 1 1 0 0", top, " "); print 8 - top[l + 1] }')
  measured "steady: host level $level (${pads} pads), column 0: $(timeline 0 "$t_steady" "$t_burst")"
  verdict=$(grid_between "$t_steady" "$t_burst" | awk -v p="$pads" -v keep="$keeps_sending" '
    { v = $2 }
    !reached && v == p { reached = 1; fell = 0; last = v; next }
    reached { if (keep && v != p) bad = "changed to " v; if (v < last) fell = 1; else if (v > last && fell) bad = "dropped and rose back"; last = v }
    END { if (!reached) print "never showed " p " pads"; else if (bad != "") print bad; else print "ok" }')
  status=0 && [[ $verdict == ok ]] || status=1
  check $status "a steady signal shows its ${pads} pads steadily ($verdict)"
fi

# --- burst: after a single peak the strip goes dark when the host sends 0, or
# by itself after the host's last level as the Mackie Control falls (the first
# division after 300 ms, the other eleven of 100 % evenly by 1.8 s), whichever
# comes first; it never rises on the way down, and a fall of its own goes
# through several counts.
read -r host_first host_last host_level host_zero < <(awk -v a="$t_burst" '
  $1 >= a && $2 == "sent" && $3 == "meter" && $4 == "strip=1" && zero == "" {
    v = substr($5, 7) + 0
    if (v > 0) { if (first == "") first = $1; last = $1; level = v }
    else if (last != "") zero = $1
  }
  END { print (first == "" ? "none" : first), (last == "" ? "none" : last), level + 0, (zero == "" ? "none" : zero) }' "$host_log")
if [[ $host_first == none ]]; then
  measured "burst: the host sent no level for strip 1"
  check 1 "a single peak falls to dark"
else
  expected=$(awk -v l="$host_last" -v v="$host_level" -v z="$host_zero" \
    'BEGIN { e = l + 0.3 + (v - 1) * 1.5 / 11; if (z != "none" && z < e) e = z; printf "%.4f", e }')
  fall=$(grid_between "$host_first" "$t_end" | awk -v t0="$host_first" '
    { v = $3; t = $1 - t0 }
    !peaked && v > 0 && t <= 1.0 { if (v > peak) peak = v }
    !peaked && peak > 0 && (v < peak || t > 1.0) { peaked = 1 }
    peaked && !dark {
      if (v > last) rose = 1
      if (v > 0 && v < peak) mid[v] = 1
      if (v == 0) { dark = 1; td = $1 }
    }
    { last = v }
    END { n = 0; for (m in mid) ++n
          printf "%d %d %s %s\n", peak, n, dark ? td : "never", rose ? "rose" : "no-rise" }')
  read -r peak middles t_dark rose <<<"$fall"
  rel() { awk -v t="$1" -v t0="$host_first" 'BEGIN { if (t == "none" || t == "never") print t; else printf "%.2f", t - t0 }'; }
  measured "burst: the host sent level ${host_level} last at +$(rel "$host_last") s, 0 at +$(rel "$host_zero") s; dark expected at +$(rel "$expected") s, seen at +$(rel "$t_dark") s; peak ${peak} pads, ${middles} counts between; column 1: $(timeline 1 "$host_first" "$t_end")"
  # The stand-in stamps what it takes by its cycle's first frame, the host by
  # JACK's estimate of now; a server that loses cycles lets the first fall
  # behind the second, and the fall seem a little early.
  status=0 && awk -v p="$peak" -v m="$middles" -v d="$t_dark" -v e="$expected" -v f="$host_first" -v r="$rose" \
    'BEGIN { exit !(p > 0 && d != "never" && d >= e - 0.25 && d <= e + 0.6 && r == "no-rise" && (e - f < 0.5 || m >= 2)) }' || status=1
  check $status "a single peak falls to dark when the host says so or by itself at the Mackie Control's rate"
fi

# --- the Launchpad's buttons
measured "buttons: press to host ${press_times[*]} ms (BANK right, BANK left, REC/RDY 3)"
check 0 "the Launchpad's BANK and REC/RDY buttons reach the host, pressed and released"

# --- a HUI host's pings: every one answered, the surface online throughout
if [[ $protocol == HUI ]]; then
  hui=$(grep -m1 '^summary hui ' "$host_log" || echo "none")
  measured "pings: $(cut -d' ' -f3- <<<"$hui"); Ledra: $(tr -d '\r' <"$ledra_log" | grep -m1 -oE 'HUI keep-alives answered since the port opened: [0-9]+' || echo 'no count line')"
  # Until Ledra quit (the host goes on pinging a surface that is gone), each
  # ping answered once but the last, whose answer may still be on its way.
  t_gone=$(awk '$2 == "disconnected" { print $1; exit }' "$host_log")
  read -r pings alive offline < <(awk -v g="${t_gone:-1e9}" '
    $1 < g - 1 && $2 == "sent" && $3 == "ping" { ++p }
    $1 < g && $2 == "alive" { ++a }
    $1 < g && $2 == "surface" && $3 == "offline" { ++o }
    END { print p + 0, a + 0, o + 0 }' "$host_log")
  status=0 && ((pings >= 10 && alive >= pings && alive <= pings + 1 && offline == 0)) || status=1
  check $status "each of the host's pings answered once, the surface never offline ($alive answers to $pings pings)"
  status=0 && tr -d '\r' <"$ledra_log" | grep -q "HUI host pinging on $port: answered\$" || status=1
  check $status "Ledra logs the host's pinging once it starts"
fi

# --- nothing unparsed on either side
lp_summary=$(grep -m1 '^summary ' "$launchpad_log" || echo "none")
host_summary=$(grep -m1 '^summary profile=' "$host_log" || echo "none")
measured "stand-in: $(grep -oE 'unparsed=[0-9]+ live_lighting=[0-9]+' <<<"$lp_summary"); host: $(grep -oE 'unparsed=[0-9]+' <<<"$host_summary")"
status=0 && [[ "$lp_summary" == *" unparsed=0 "* && "$host_summary" == *" unparsed=0 "* ]] || status=1
check $status "nothing the Launchpad or the host could not read"
if grep -q 'FATAL CRASH' "$ledra_log"; then check 1 "no crash report"; fi

# Without realtime scheduling a loaded machine makes JACK skip clients'
# cycles (XRun in its log), and the MIDI events of a skipped cycle are lost:
# a lost arm note or single peak fails a check. Such a run gets one more try
# on a fresh server.
if ((failures > 0)) && grep -q 'XRun' "$work/jackd.log" && [[ ${LEDRA_HOSTS_RETRY:-0} == 0 ]]; then
  explain
  note "$failures checks failed while JACK lost cycles ($(grep -c XRun "$work/jackd.log") XRun lines): once more on a fresh server"
  stop_all
  LEDRA_HOSTS_RETRY=1 "$0" "${arguments[@]}"
  exit $?
fi
((failures == 0)) || { explain; fail "$failures checks failed with the $profile model"; }
echo "ledra with the $profile model ok"
