#!/usr/bin/env bash
# The crash report of the real program as built: set up as a user leaves it
# (DAW mode on a private JACK server, a modelled DAW sending meters, the
# Launchpad stand-in), then a fault is injected from outside with gdb, one
# case at a time. Each time the process must end within 5 s of the fault,
# and its log must hold the whole report naming the crashing function, with
# the inbound MIDI the DAW sent.
#   crash_table.sh LEDRA SETTINGS-TOOL DAW-TOOLS-DIR [CASE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private_run.sh"

(($# >= 3)) || fail "usage: $0 LEDRA SETTINGS-TOOL DAW-TOOLS-DIR [CASE...]"
ledra=$1 settings_tool=$2 tools=$3
shift 3
cases=("$@")
((${#cases[@]} > 0)) || cases=(null-write abort double-free delivery-thread stack-overflow report-hangs report-faults)
command -v gdb >/dev/null || fail "gdb is not installed"
for tool in daw-host lp-standin; do [[ -x "$tools/$tool" ]] || fail "no $tools/$tool"; done

work=$(mktemp -d /tmp/ledra-crash.XXXXXX)
cleanup() {
  stop_all
  if [[ "${LEDRA_KEEP:-0}" == 1 ]]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Functions of the program where the faults go in: one the message thread
# runs several times a second (a JUCE timer's callback, called through its
# base class, so never inlined), and the receiver of the DAW's messages on
# the thread that delivers them from JACK.
on_message_thread="ledra::AppEditor::timerCallback()"
on_delivery_thread="ledra::McuPort::handleIncomingMidiMessage(juce::MidiInput*, juce::MidiMessage const&)"
in_the_report="ledra::stacktrace::describeFrame(int, unsigned long, bool, ledra::CrashText&)"

# x86-64 machine code written over a function's first bytes (gdb's
# {unsigned char[N]} form). Each stands for a kind of bug in that function.
null_write="0xc7,0x04,0x25,0x00,0x00,0x00,0x00,0x2a,0x00,0x00,0x00" # mov dword [0], 42
call_itself="0xe8,0xfb,0xff,0xff,0xff"                                # call itself, forever
spin="0xeb,0xfe"                                                      # jump to itself, forever
# a call keeps the stack 16-byte aligned: sub rsp, 8 first
call_rax() { # address: movabs rax, address; call rax
  echo "0x48,0xb8,$(le64 "$1"),0xff,0xd0"
}
rdi_is() { # value: movabs rdi, value
  echo "0x48,0xbf,$(le64 "$1")"
}
le64() { # a 64-bit value as 8 little-endian bytes
  local v=$1 i out=
  for i in 0 1 2 3 4 5 6 7; do out+="${out:+,}$(printf '0x%02x' $(((v >> (8 * i)) & 255)))"; done
  echo "$out"
}

# The bytes a function's frame holds below its return address once its
# prologue has run (its largest CFA offset in the unwind tables, less the
# return address): code put in its place that makes the frame as deep lets
# the unwinder find the real caller.
frame_depth() { # symbol
  local address cfa
  address=$(nm -C "$ledra" | awk -v s="$1" '{ a = $1; $1 = ""; $2 = ""; sub(/^  /, ""); if ($0 == s) print a }' | head -n 1)
  [[ -n $address ]] || fail "no symbol $1 in $ledra"
  cfa=$(readelf --debug-dump=frames-interp "$ledra" 2>/dev/null |
    awk -v pc="pc=$address.." 'index($0, pc) { inside = 1; next } inside && /FDE|CIE/ { exit }
                               inside && $2 ~ /^rsp\+[0-9]+$/ { n = substr($2, 5) + 0; if (n > max) max = n } END { print max + 0 }')
  ((cfa >= 16 && cfa < 128)) || fail "no usable frame size for $1 ($cfa)"
  echo $((cfa - 8))
}

# gdb on the running program: prints what the expressions evaluate to, or
# runs commands; the process goes on when gdb detaches.
gdb_on() { # pid command...
  local pid=$1 args=()
  shift
  for c in "$@"; do args+=(-ex "$c"); done
  gdb -p "$pid" -batch -nx "${args[@]}" 2>&1
}
number_from() { # pid expression: its value, as a decimal number
  # A function called from gdb runs every thread of the process meanwhile;
  # on a busy machine one is now and then cut short: asked again, twice.
  local value attempt output
  for attempt in 1 2 3; do
    output=$(gdb_on "$1" "printf \"%lu\\n\", (unsigned long) ($2)")
    value=$(grep -E '^[0-9]+$' <<<"$output" | tail -n 1)
    [[ -n $value ]] && break
  done
  [[ -n $value ]] || { echo "$output" | tail -n 20 >&2; fail "gdb could not evaluate $2"; }
  echo "$value"
}
address_of() { # pid symbol
  number_from "$1" "&'$2'"
}
patch() { # pid symbol bytes
  local pid=$1 symbol=$2 bytes=$3 count
  count=$(($(tr -cd ',' <<<"$bytes" | wc -c) + 1))
  gdb_on "$pid" "set {unsigned char[$count]} (unsigned char *) &'$symbol' = {$bytes}" >"$work/gdb.out"
  grep -q -i "error\|cannot\|no symbol" "$work/gdb.out" && { cat "$work/gdb.out" >&2; fail "gdb could not patch $symbol"; }
  return 0
}

# One run: the program set up and taken over, then the fault; checks the report.
run_case() { # case
  local case=$1 run="$work/$1"
  local log
  start_in_daw_mode "$run" "$case" "crash-$$-$RANDOM" "$settings_tool" "$ledra"
  local pid=$program_pid

  # The fault, and what the report must name (the symbol gdb resolved; for
  # abort and the double free, the C library's abort called from it).
  local expect_signal=SIGSEGV expect_first="ledra: $on_message_thread" expect_status=139 whole=1
  case $case in
    null-write) # a write through a null pointer on the message thread
      patch "$pid" "$on_message_thread" "$null_write" ;;
    abort) # a failed check: abort() called from our code
      patch "$pid" "$on_message_thread" "0x48,0x83,0xec,0x08,$(call_rax "$(address_of "$pid" abort)")"
      expect_signal=SIGABRT expect_first="libc.so.6: abort" expect_status=134 ;;
    double-free) # a block freed twice; glibc stops in free() holding the heap's lock
      # The code takes the block itself (and one after it, so the block is
      # not merged into the heap's top when freed) and keeps it on the
      # stack: gdb calls nothing in the process (where the kernel refuses
      # gdb the registers' extended state, a call from gdb cannot come back).
      # It makes the frame as deep as the function's own past its prologue,
      # so the unwinder finds the real caller.
      local malloc free depth
      malloc=$(address_of "$pid" malloc)
      free=$(address_of "$pid" free)
      depth=$(frame_depth "$on_message_thread")
      patch "$pid" "$on_message_thread" \
        "0x48,0x83,0xec,$(printf '0x%02x' "$depth"),$(rdi_is 4096),$(call_rax "$malloc"),0x48,0x89,0x04,0x24,$(rdi_is 4096),$(call_rax "$malloc"),0x48,0x8b,0x3c,0x24,$(call_rax "$free"),0x48,0x8b,0x3c,0x24,$(call_rax "$free")"
      expect_signal=SIGABRT expect_first="libc.so.6: abort" expect_status=134 ;;
    delivery-thread) # a write through a null pointer where the DAW's messages arrive
      patch "$pid" "$on_delivery_thread" "$null_write"
      expect_first="ledra: $on_delivery_thread" ;;
    stack-overflow) # a recursion that never ends, until the stack runs out
      patch "$pid" "$on_message_thread" "$call_itself" ;;
    report-hangs) # the report itself never finishes: the process ends anyway
      patch "$pid" "$in_the_report" "$spin"
      patch "$pid" "$on_message_thread" "$null_write"
      whole=0 expect_status=142 ;; # SIGALRM
    report-faults) # the report itself faults: the process ends anyway, and says so
      patch "$pid" "$in_the_report" "$null_write"
      patch "$pid" "$on_message_thread" "$null_write"
      whole=0 ;;
    *) fail "unknown case $case" ;;
  esac
  local injected ended
  injected=$(date +%s.%N)
  ended=$(time_to_end "$pid" "$injected" 5) || { kill -9 "$pid"; fail "$case: still running 5 s after the fault"; }
  reap "$pid"
  [[ $exit_status == "$expect_status" ]] || fail "$case: exit status $exit_status, not $expect_status"

  local reports ends
  reports=$(grep -c -a '\*\*\* FATAL CRASH \*\*\*' "$log" || true)
  ends=$(grep -c -a '^\*\*\* END OF CRASH REPORT \*\*\*' "$log" || true)
  if ((whole == 0)); then
    ((ends == 0)) || fail "$case: a report was finished"
    if [[ $case == report-faults ]]; then
      grep -q -a 'FATAL CRASH \*\*\* (a second fault while the report was made)' "$log" || fail "$case: the second fault was not noted"
      ((reports == 1)) || fail "$case: $reports report lines"
    else
      ((reports == 0)) || fail "$case: part of a report was written"
    fi
    echo "crash $case: ended ${ended} s after the fault (status $exit_status), no report, as made"
    stop_all
    return
  fi

  ((reports == 1 && ends == 1)) || { tail -n 40 "$log" >&2; fail "$case: $reports reports, $ends ends"; }
  local report
  report=$(sed -n '/\*\*\* FATAL CRASH \*\*\*/,/\*\*\* END OF CRASH REPORT \*\*\*/p' "$log" | tr -d '\r')
  grep -q "\*\*\* FATAL CRASH \*\*\* $expect_signal" <<<"$report" || { echo "$report" >&2; fail "$case: not $expect_signal"; }

  # The innermost frame that names something is the crashing function (after
  # the C library's own frames up to abort, for abort).
  local first
  first=$(grep -m1 -E "^[0-9]+: .*: $(sed 's/[][().*+]/\\&/g' <<<"${expect_first#*: }") \\+ 0x" <<<"$report" || true)
  [[ -n $first && $first == *": $expect_first + 0x"* ]] || { echo "$report" >&2; fail "$case: no frame '$expect_first'"; }
  # Called from our function: the next frame in the program is it.
  # (Grep's early exit would fail a pipe under pipefail: each step is whole.)
  if [[ $expect_first == libc.so.6:* ]]; then
    local callers caller
    callers=$(sed -n "/^${first%%:*}: /,\$p" <<<"$report")
    caller=$(grep -m1 -E '^[0-9]+: ledra' <<<"$callers" || true)
    [[ $caller == *": ledra: $on_message_thread + 0x"* ]] \
      || { echo "$report" >&2; fail "$case: $expect_first not called from $on_message_thread"; }
  fi
  if [[ $case == delivery-thread ]]; then
    grep -q -E "on thread \".*\" \($pid\)" <<<"$report" && { echo "$report" >&2; fail "$case: reported on the message thread"; }
  fi

  # The inbound ring: the DAW's meters (channel pressure, D0) arrived last.
  local ring
  ring=$(grep -E '^MIDI ring \(last [1-9][0-9]* of [0-9]+ inbound\):' <<<"$report") || { echo "$report" >&2; fail "$case: no inbound ring"; }
  local received
  received=$(sed -n '/^MIDI ring/,$p' <<<"$report")
  grep -q -E '^[0-9]+\.[0-9]  d0 [0-9a-f]{2}$' <<<"$received" \
    || { echo "$report" >&2; fail "$case: the DAW's meters are not in the ring"; }
  echo "crash $case: ended ${ended} s after the fault (status $exit_status); $(head -c 60 <<<"$first")...; $ring"
  stop_all
}

for c in "${cases[@]}"; do run_case "$c"; done
echo "crash table ok"
