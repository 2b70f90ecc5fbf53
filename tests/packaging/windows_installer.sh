#!/usr/bin/env bash
# The Windows installer as a user gets it, under Wine in a prefix of its own: it installs silently
# (files under Program Files, a Start-menu shortcut, an uninstall entry with name, version and
# publisher), the installed program starts (window, log, status line and labels drawn), it is neither
# replaced nor removed while it runs, an installer of a newer version upgrades it in place keeping
# the settings, and the silent uninstall removes the program and keeps the user's settings.
#   tests/packaging/windows_installer.sh dist/Ledra-<version>-Setup.exe   (under scripts/with-display.sh)
# The newer installer is made here with makensis from packaging/windows/ledra.nsi, around the
# installed ledra.exe with bytes appended (Windows ignores them), so that its files can be told apart.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$here/../scripts/program_window.sh"
source "$here/window_checks.sh"
setup=$(readlink -f "$1")
[[ -f $setup ]] || { echo "FAIL: no installer $1"; exit 1; }
version=$(basename "$setup" | sed -n 's/^Ledra-\(.*\)-Setup\.exe$/\1/p')
[[ -n $version ]] || { echo "FAIL: $setup is not named Ledra-<version>-Setup.exe"; exit 1; }

work=$(mktemp -d)
wine=/usr/lib/wine/wine64
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
log=
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap 'cleanup || true' EXIT
fail() {
  echo "FAIL: $*"
  [[ -n $log && -f $log ]] && cat "$log"
  exit 1
}

"$wine" wineboot --init >/dev/null 2>&1 </dev/null || fail "wineboot"
unix_path() { "$wine" winepath.exe -u "$1" 2>/dev/null | tr -d '\r'; }
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ledra'
reg_value() { # name -> the uninstall entry's value, empty without one
  "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
program_files='C:\Program Files\Ledra'
installed=$(unix_path "$program_files")
exe="$installed/ledra.exe"
appdata=$("$wine" cmd.exe /c echo %APPDATA% 2>/dev/null | tr -d '\r')
folder="$(unix_path "$appdata")/Ledra Launchpad Mini MK3"
log="$folder/Ledra Launchpad Mini MK3.log"
settings="$folder/Ledra Launchpad Mini MK3.settings"
shortcut=$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Ledra.lnk

timed() { # what command... : runs it, prints how long it took, returns its status
  local what=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "$what: $((SECONDS - start)) s (exit status $status)"
  return $status
}

start_program() { # -> pid and window in $program_pid, $program_window
  "$wine" "$program_files\\ledra.exe" >/dev/null 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  program_window=$(program_window "$program_pid" 60) || fail "the installed program shows no window"
  for _ in $(seq 100); do grep "Window created, MIDI device: " "$log" >/dev/null 2>&1 && break; sleep 0.1; done
  grep "Window created, MIDI device: " "$log" >/dev/null 2>&1 || fail "the installed program wrote no window line"
}
close_program() {
  local status=0
  wmctrl -i -c "$program_window"
  timeout 30 tail --pid="$program_pid" -f /dev/null || fail "the program did not quit"
  wait "$program_pid" || status=$?
  [[ $status == 0 ]] || fail "the program's exit status was $status"
  tail -n 3 "$log" | grep "=== Shutdown ===" >/dev/null || fail "no shutdown line"
}
expect_installed() { # version exe-hash
  local file
  for file in ledra.exe uninstall.exe LICENSE.txt; do [[ -f $installed/$file ]] || fail "$file is not installed"; done
  [[ ! -e $installed/ledra.exe.new ]] || fail "a half-installed ledra.exe.new is left"
  [[ $(sha256sum <"$exe") == "$2" ]] || fail "ledra.exe is not the one of version $1"
  [[ $(reg_value DisplayVersion) == "$1" ]] || fail "uninstall entry version $(reg_value DisplayVersion), not $1"
}

# --- install
timed "install" "$wine" "$setup" /S || fail "the installer's exit status"
for file in ledra.exe uninstall.exe LICENSE.txt; do [[ -f $installed/$file ]] || fail "$file is not installed"; done
[[ -f $shortcut ]] && strings -el "$shortcut" | grep -i 'ledra\\ledra.exe' >/dev/null || fail "no Start-menu shortcut to ledra.exe"
[[ $(reg_value DisplayName) == Ledra ]] || fail "uninstall entry name: $(reg_value DisplayName)"
[[ $(reg_value DisplayVersion) == "$version" ]] || fail "uninstall entry version: $(reg_value DisplayVersion)"
[[ -n $(reg_value Publisher) ]] || fail "uninstall entry without publisher"
uninstaller=$(reg_value UninstallString | tr -d '"')
[[ -f $(unix_path "$uninstaller") ]] || fail "the uninstall entry names no uninstaller: $uninstaller"
old_hash=$(sha256sum <"$exe")

# The .exe carries its version and the program's icon: the one the build draws.
wrestool -x --raw --type=16 "$exe" | strings -el | grep -x -A1 FileVersion | grep -x "$version" >/dev/null ||
  fail "ledra.exe has no version resource of $version"
wrestool -x --type=14 "$exe" -o "$work/ledra.ico" 2>/dev/null || true
icotool -x -w 256 "$work/ledra.ico" -o "$work/icon-256.png" 2>/dev/null || fail "ledra.exe has no 256 px icon"
sh "$repo/resources/icon/ledra-icon.sh" | rsvg-convert --width 256 --height 256 --output "$work/drawn-256.png"
# (JUCE's icon writer rounds the colours of the edges' half-transparent pixels by a level.)
differing=$(/usr/bin/compare -metric AE -fuzz 1% "$work/icon-256.png" "$work/drawn-256.png" null: 2>&1) || true
[[ $differing == 0 ]] || fail "ledra.exe's 256 px icon is not the drawn one ($differing pixels differ)"

# --- the installed program
start_program
check_window_pixels "$program_window" "the installed program" "$work/window.png"
# (JUCE ends every log entry with CR LF.)
tr -d '\r' <"$log" | grep -E "^[0-9:.]+  Version: $version\$" >/dev/null || fail "the log does not say version $version"
close_program
[[ -f $settings ]] || fail "no settings after the first run"

# --- a newer version, around the installed program with bytes appended
newer=$(awk -F. -v OFS=. '{ $NF = $NF + 1; print }' <<<"$version")
{ cat "$exe"; printf 'newer %s\n' "$newer"; } >"$work/ledra.exe"
newer_hash=$(sha256sum <"$work/ledra.exe")
makensis -V2 -DVERSION="$newer" -DEXE="$work/ledra.exe" -DICON="$work/ledra.ico" -DLICENSE="$repo/LICENSE" \
  -DOUTFILE="$work/Ledra-$newer-Setup.exe" "$repo/packaging/windows/ledra.nsi" >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log"; fail "makensis"; }
newer_setup="$work/Ledra-$newer-Setup.exe"

# --- while it runs: neither the installer nor the uninstaller touches it
start_program
status=0
timed "install over the running program (gives up after 2 s)" "$wine" "$newer_setup" /S /WAIT=2 || status=$?
[[ $status != 0 ]] || fail "the installer replaced the running program"
expect_installed "$version" "$old_hash"
# "_?=" runs the uninstaller in place and so waits for it; it takes no
# quotes, so the folder's short name.
status=0
timed "uninstall of the running program (gives up after 2 s)" \
  "$wine" "$program_files\\uninstall.exe" /S /WAIT=2 "_?=$("$wine" winepath.exe -s "$program_files" 2>/dev/null | tr -d '\r')" ||
  status=$?
[[ $status != 0 ]] || fail "the uninstaller removed the running program"
expect_installed "$version" "$old_hash"
[[ -f $shortcut ]] || fail "the shortcut went with an uninstall that gave up"
kill -0 "$program_pid" || fail "the program is gone"
close_program
settings_hash=$(sha256sum <"$settings")

# --- upgrade in place
timed "upgrade" "$wine" "$newer_setup" /S || fail "the newer installer's exit status"
expect_installed "$newer" "$newer_hash"
[[ $("$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
  grep -c 'DisplayName    REG_SZ    Ledra$') == 1 ]] || fail "more than one uninstall entry for Ledra"
[[ $(sha256sum <"$settings") == "$settings_hash" ]] || fail "the upgrade changed the settings"
[[ -f $shortcut ]] || fail "no shortcut after the upgrade"

# --- an install that waits for the running program to be closed, then completes
start_program
"$wine" "$newer_setup" /S /WAIT=60 >/dev/null 2>&1 &
installer=$!
pids+=("$installer")
close_program
status=0
timeout 90 tail --pid="$installer" -f /dev/null || fail "the waiting installer did not finish"
wait "$installer" || status=$?
[[ $status == 0 ]] || fail "the waiting installer's exit status was $status"
expect_installed "$newer" "$newer_hash"
settings_hash=$(sha256sum <"$settings")

# --- silent uninstall, as Apps & features runs it: the uninstaller copies
# itself to a temporary folder and returns, so its work is waited for.
quiet=$(reg_value QuietUninstallString)
[[ $quiet == *'uninstall.exe" /S' ]] || fail "quiet uninstall command: $quiet"
start=$SECONDS
"$wine" "$(tr -d '"' <<<"${quiet% /S}")" /S || fail "the uninstaller's exit status"
for _ in $(seq 240); do [[ -e $installed ]] || break; sleep 0.25; done
echo "uninstall: $((SECONDS - start)) s"
[[ ! -e $installed ]] || fail "left after uninstalling: $(ls -A "$installed")"
[[ ! -e $shortcut ]] || fail "the shortcut is left"
[[ -z $(reg_value DisplayName) ]] || fail "the uninstall entry is left"
[[ -f $settings && $(sha256sum <"$settings") == "$settings_hash" ]] || fail "uninstalling changed the user's settings"
[[ -f $log ]] || fail "uninstalling removed the user's log"
echo "Windows installer: install, start, refusal while running, upgrade, waiting install, uninstall ok"
