#!/usr/bin/env bash
# Runs a command with a fresh private Wine prefix (WINEPREFIX) whose server and
# services are already up, then stops them and removes the prefix.
# Use it inside scripts/with-display.sh; run Windows programs with "$WINE".
set -euo pipefail

export WINE=/usr/lib/wine/wine64 # the plain "wine" launcher wants 32-bit Wine
[[ -x $WINE ]] || { echo "with-wine: $WINE not found (scripts/setup.sh --test installs it)" >&2; exit 1; }

prefix=$(mktemp -d "${TMPDIR:-/tmp}/ledra-wine.XXXXXX")
export WINEPREFIX=$prefix
export WINEDEBUG=-all                   # Wine's own diagnostics would fill test output
export WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or Gecko installers at start

cleanup() {
  exec 8>&- 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# The server persists between programs, and the services and the desktop
# process start now, with their output away from the command's: started
# inside ctest they would hold its pipes, and a test would seem to run
# until the whole run ends.
wineserver -p
"$WINE" wineboot --init >/dev/null 2>&1 </dev/null || { echo "with-wine: wineboot failed" >&2; exit 1; }

# The desktop process quits once no Wine program has been running for a
# while; one that waits on a pipe held open here keeps it up.
mkfifo "$prefix/keep-desktop"
"$WINE" cmd.exe /c pause <"$prefix/keep-desktop" >/dev/null 2>&1 &
exec 8>"$prefix/keep-desktop"

set +e
"$@"
status=$?
set -e
exit $status
