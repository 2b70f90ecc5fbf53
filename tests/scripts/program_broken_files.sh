#!/usr/bin/env bash
# The real program with files it cannot use: its log's path taken by a
# folder, settings files that are not settings. It starts all the same, says
# so (stderr for the log, the log for the settings), keeps what it could not
# read where no save reaches it, and quits cleanly.
set -euo pipefail
source "$(dirname "$0")/program_window.sh"
program=$1
# no JACK server of anyone else's: the program runs on the system's MIDI
export JACK_DEFAULT_SERVER="no-server-$$"

home=$(mktemp -d)
pid=
cleanup() {
  [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
  rm -rf "$home"
}
trap 'cleanup || true' EXIT
export HOME=$home
folder="$home/.config/Ledra Launchpad Mini MK3"
log="$folder/Ledra Launchpad Mini MK3.log"
settings="$folder/Ledra Launchpad Mini MK3.settings"
mcu="$folder/Ledra Launchpad Mini MK3.mcu"

fail() { echo "FAIL: $*"; cat "$home/err" 2>/dev/null; [[ -f "$log" ]] && cat "$log"; exit 1; }

# Starts the program, waits for its window, closes it as a user would.
run_once() {
  "$program" >/dev/null 2>"$home/err" &
  pid=$!
  local window
  window=$(program_window "$pid" 90) || fail "no window ($1)"
  # The window is made after the settings are read: all said by now.
  wmctrl -i -c "$window"
  local status=0
  timeout 60 tail --pid="$pid" -f /dev/null || fail "program did not quit ($1)"
  wait "$pid" || status=$?
  pid=
  [[ $status == 0 ]] || fail "exit status $status ($1)"
}

mkdir -p "$log"
{ printf '\xff\xfe'; head -c 4094 /dev/urandom; } >"$settings"
printf '<?xml version="1.0"?><PROPERTIES><VALUE name="mcuPortName" val="po' >"$mcu"
cp "$settings" "$home/settings.bytes"
cp "$mcu" "$home/mcu.bytes"

run_once "the log a folder"
grep -qF "Ledra Launchpad Mini MK3: the log \"$log\" cannot be written (Is a directory): it is not being kept" "$home/err" ||
  fail "stderr does not say the log is not kept"
[[ $(grep -c "cannot be written" "$home/err") == 1 ]] || fail "said more than once"
cmp -s "$home/settings.bytes" "$settings.unreadable" || fail "the main settings' bytes not kept"
cmp -s "$home/mcu.bytes" "$mcu.unreadable" || fail "the port settings' bytes not kept"
grep -q 'name="audioSetup"' "$settings" || fail "no settings written after the defaults"

# The log writable again; the main settings broken once more: said in the
# log, and kept beside the first without replacing it.
rmdir "$log"
{ printf '\xff\xfe'; head -c 4094 /dev/urandom; } >"$settings"
cp "$settings" "$home/settings2.bytes"
run_once "the settings broken again"
grep -q "cannot be written" "$home/err" && fail "the log said unwritable once it can be written"
grep -qF "WARNING: settings file \"$settings\" could not be read (not text); defaults used, what it held kept as \"Ledra Launchpad Mini MK3.settings.unreadable-2\"" "$log" ||
  fail "no warning for the settings in the log"
grep -q "WARNING: settings file \"$mcu\"" "$log" && fail "the port settings, readable now, said again"
cmp -s "$home/settings.bytes" "$settings.unreadable" || fail "the first kept file was replaced"
cmp -s "$home/settings2.bytes" "$settings.unreadable-2" || fail "the second file's bytes not kept"
echo "program with broken files ok"
