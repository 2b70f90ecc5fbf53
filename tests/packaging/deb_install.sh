#!/usr/bin/env bash
# The Debian package as a user gets it: apt-get installs it, the program starts as its desktop entry's
# Exec line says, shows its window and log and quits cleanly, runs on the system's MIDI where libjack
# cannot be loaded, and apt-get purge leaves none of its files. Run under X (scripts/with-display.sh):
#   tests/packaging/deb_install.sh dist/ledra_<version>_amd64.deb
# It changes the machine's packages, so it refuses to run where ledra is installed already and purges
# what it installed on every exit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/program_window.sh"
source "$here/window_checks.sh"
source "$here/../scripts/jack_server.sh"
deb=$(readlink -f "$1")
[[ -f $deb ]] || { echo "FAIL: no package $1"; exit 1; }

work=$(mktemp -d)
pids=()
installed=()
fail() {
  echo "FAIL: $*"
  [[ -n ${log:-} && -f ${log:-} ]] && cat "$log"
  exit 1
}
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -q "$@"; }
cleanup() {
  # the program ignores SIGTERM; one left by a failed check must not keep the single-instance lock
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  # jackd stopped, not killed: a killed one keeps its slot in JACK's registry
  stop_jack_server || true
  if ((${#installed[@]})); then
    apt_get purge "${installed[@]}" >"$work/purge-on-exit.log" 2>&1 || cat "$work/purge-on-exit.log"
  fi
  rm -rf "$work"
}
trap 'cleanup || true' EXIT
trap 'exit 1' INT TERM HUP

if dpkg-query -W -f='${Status}' ledra 2>/dev/null | grep 'ok installed' >/dev/null; then
  echo "FAIL: ledra is installed on this machine already (a run cut short, or a user's): apt-get purge ledra first"
  exit 1
fi
version=$(dpkg-deb -f "$deb" Version)
started=$SECONDS

# --- install: the package and whatever it brings that the machine lacks
apt_get install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; }
mapfile -t installed < <(awk '/^The following NEW packages will be installed:/ { on = 1; next }
                               on && /^  / { for (i = 1; i <= NF; i++) print $i; next } { on = 0 }' "$work/install.log")
[[ " ${installed[*]} " == *" ledra "* ]] || { installed+=(ledra); fail "apt-get did not list ledra as new"; }
[[ $(dpkg-query -W -f='${Status} ${Version}' ledra) == "install ok installed $version" ]] || fail "ledra $version not installed"
echo "installed in $((SECONDS - started)) s: ${installed[*]}"
mapfile -t files < <(dpkg -L ledra)

# --- what the package holds, as the desktop and the validators see it
desktop=/usr/share/applications/ledra.desktop
desktop-file-validate "$desktop" || fail "desktop entry not valid"
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "AppStream file not valid"; }
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256 512; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [[ $(identify -format '%m %wx%h' "$png" 2>/dev/null) == "PNG ${size}x${size}" ]] || fail "icon $png is not a ${size}x${size} PNG"
done
[[ -f /usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon"
dpkg-deb -f "$deb" Recommends | grep 'libjack' >/dev/null || fail "libjack is not recommended"
dpkg-deb -f "$deb" Depends | grep 'libx11-6' >/dev/null || fail "libX11, which the window needs, is not a dependency"

# --- start it as the desktop does: the Exec line without its field codes, found on PATH
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[a-zA-Z]//g')
read -ra command <<<"$exec_line"
[[ $(command -v "${command[0]}") == /usr/bin/ledra ]] || fail "Exec ${command[0]} is not the package's program"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")

export HOME=$work/home
mkdir -p "$HOME"
folder="$HOME/.config/Ledra Launchpad Mini MK3"
log="$folder/Ledra Launchpad Mini MK3.log"
export JACK_DEFAULT_SERVER="no-server-$$"

run_until_closed() { # what check-function command...: window, log line, the check, a clean quit
  local what=$1 check=$2 pid window status=0
  shift 2
  "$@" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  window=$(program_window "$pid" 60) || fail "$what: no window"
  for _ in $(seq 100); do grep "Window created, MIDI device: " "$log" >/dev/null 2>&1 && break; sleep 0.1; done
  grep "Window created, MIDI device: " "$log" >/dev/null || fail "$what: no window line in the log"
  "$check" "$window"
  wmctrl -i -c "$window"
  timeout 30 tail --pid="$pid" -f /dev/null || fail "$what: did not quit"
  wait "$pid" || status=$?
  [[ $status == 0 ]] || fail "$what: exit status $status"
  tail -n 3 "$log" | grep "=== Shutdown ===" >/dev/null || fail "$what: no shutdown line"
}

# The window as the desktop sees it: the dock matches its class against the
# entry's StartupWMClass, and EWMH tools (wmctrl -l) read _NET_WM_NAME.
# (Needs the window identity patch in pkg-src-patches.md.)
desktop_window() {
  local window=$1 title
  title=$(xdotool getwindowname "$window")
  [[ $(xprop -id "$window" WM_CLASS) == "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ]] ||
    fail "window class $(xprop -id "$window" WM_CLASS), the desktop entry says $wm_class"
  [[ $(xprop -id "$window" _NET_WM_NAME) == "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ]] ||
    fail "_NET_WM_NAME: $(xprop -id "$window" _NET_WM_NAME)"
  wmctrl -l | grep -F "$(printf '0x%08x' "$window")" | grep -F " $(hostname) $title" >/dev/null || fail "wmctrl -l: $(wmctrl -l)"
  # _NET_WM_ICON: width, height, then the pixels, in 32-bit cardinals
  xprop -id "$window" -notype 32c _NET_WM_ICON | grep -E '^_NET_WM_ICON = [0-9]+, [0-9]+, ' >/dev/null || fail "no window icon"
  check_window_pixels "$window" "the package's program" "$work/window.png"
}
run_until_closed "desktop start" desktop_window "${command[@]}"

# The log: the package's version, the distribution and the kernel.
# (The distribution and kernel need the system description patch in pkg-src-patches.md.)
# JUCE ends every log entry with CR LF.
. /etc/os-release
tr -d '\r' <"$log" | grep -E "^[0-9:.]+  Version: $version\$" >/dev/null || fail "log version is not $version"
os_line=$(tr -d '\r' <"$log" | grep -E '^[0-9:.]+  OS: ' | head -n1)
[[ $os_line == *"$PRETTY_NAME"* && $os_line == *"$(uname -r)"* ]] || fail "OS line without distribution or kernel: $os_line"
grep "MIDI: the system's MIDI devices" "$log" >/dev/null || fail "no server: not the system's MIDI"

# --- with a JACK server running: the program takes JACK MIDI through the
# recommended libjack; on a machine without JACK (libjack hidden in a mount
# namespace of the program's own) it uses the system's MIDI and runs as before.
libjack=$(readlink -f "$(ldconfig -p | awk '$1 == "libjack.so.0" && /x86-64/ { print $NF; exit }')")
[[ -f $libjack ]] || fail "libjack not found here, cannot hide it"
start_jack_server "deb-test-$$-$RANDOM" "$work/jackd.log" || fail "no JACK server"
rm -f "$log"
run_until_closed "start with a JACK server" true "${command[@]}"
grep "MIDI: JACK MIDI ports" "$log" >/dev/null || fail "with a JACK server: not JACK MIDI"
rm -f "$log"
run_until_closed "start without libjack" true unshare --mount --propagation private \
  sh -c 'mount --bind /dev/null "$1" && shift && exec "$@"' sh "$libjack" "${command[@]}"
grep "MIDI: the system's MIDI devices" "$log" >/dev/null || fail "without libjack: not the system's MIDI"

# --- a crash of the program as shipped (stripped): its report names the program's own functions,
# from the symbol file the package puts where debuggers look
[[ $(file -b /usr/bin/ledra) == *", stripped"* ]] || fail "/usr/bin/ledra is not stripped"
rm -f "$log"
"${command[@]}" >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
program_window "$pid" 60 >/dev/null || fail "crash: no window"
for _ in $(seq 100); do grep "Window created, MIDI device: " "$log" >/dev/null 2>&1 && break; sleep 0.1; done
kill -SEGV "$pid"
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "crash: still running 10 s after SIGSEGV"
wait "$pid" || status=$?
[[ $status == 139 ]] || fail "crash: exit status $status, not that of SIGSEGV"
report=$(tr -d '\r' <"$log" | sed -n '/\*\*\* FATAL CRASH \*\*\*/,/\*\*\* END OF CRASH REPORT \*\*\*/p')
[[ $report == *"*** END OF CRASH REPORT ***"* ]] || { cat "$log"; fail "crash: no whole report in the log"; }
# the message thread waits in poll under JUCE's dispatch loop: a function of the program itself
grep -E '^[0-9]+: ledra: juce::MessageManager::runDispatchLoop\(\)' <<<"$report" >/dev/null ||
  { echo "$report"; fail "crash: the report names none of the program's functions"; }

# --- purge: none of the package's files stay
started=$SECONDS
apt_get purge "${installed[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
installed=()
echo "purged in $((SECONDS - started)) s"
dpkg-query -W -f='${Status}' ledra 2>/dev/null | grep 'installed' >/dev/null && fail "ledra still known to dpkg"
for path in "${files[@]}"; do
  [[ $path == / || $path == /. || ! -e $path ]] && continue
  # a folder stays only as another package's
  [[ -d $path ]] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fail "$path is still there after the purge"
done
echo "Debian package install, start, start without libjack, crash report, purge ok"
