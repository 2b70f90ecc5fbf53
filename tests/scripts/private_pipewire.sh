#!/usr/bin/env bash
# A PipeWire + WirePlumber of a test's own, as JACK programs meet it on most
# Linux desktops (through PipeWire's libjack): private_pipewire.sh start DIR
# starts both with everything under DIR (runtime folder, session bus, config,
# state) and returns once they answer; private_pipewire.sh stop DIR stops them
# and removes DIR; private_pipewire.sh pid DIR prints PipeWire's process id.
# Clients reach it with XDG_RUNTIME_DIR=DIR/run and PipeWire's libjack first
# on LD_LIBRARY_PATH (tests/scripts/jack_server.sh sets both). WirePlumber's
# device monitors are off: a test never opens a sound card or the ALSA
# sequencer of the machine it runs on.
set -euo pipefail

command=${1:-} dir=${2:-}
[[ -n $command && -n $dir ]] || { echo "usage: private_pipewire.sh start|stop|pid DIR" >&2; exit 2; }

stop_pid() {
  local pid=$1
  kill -CONT "$pid" 2>/dev/null || return 0 # a test may have stopped it
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.01; done
  kill -KILL "$pid" 2>/dev/null || true
}

case $command in
  pid)
    read -r pipewire _ <"$dir/pids"
    echo "$pipewire"
    exit 0
    ;;
  stop)
    if [[ -f $dir/pids ]]; then
      read -r pipewire wireplumber bus <"$dir/pids"
      for pid in $wireplumber $pipewire $bus; do stop_pid "$pid"; done
    fi
    rm -rf "$dir"
    exit 0
    ;;
  start) ;;
  *) echo "private_pipewire.sh: unknown command $command" >&2; exit 2 ;;
esac

for tool in pipewire wireplumber pw-cli pw-metadata dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "private_pipewire.sh: $tool is not installed (scripts/setup.sh --test installs it)" >&2; exit 1; }
done

mkdir -p -m 700 "$dir" "$dir/run" "$dir/state" "$dir/data" "$dir/cache" "$dir/config/wireplumber/main.lua.d" \
  "$dir/config/wireplumber/bluetooth.lua.d"
# After the packaged 50-*-config.lua, which switch them on.
printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' 'libcamera_monitor.enabled = false' \
  >"$dir/config/wireplumber/main.lua.d/60-no-devices.lua"
echo 'bluez_monitor.enabled = false' >"$dir/config/wireplumber/bluetooth.lua.d/60-no-devices.lua"

export XDG_RUNTIME_DIR=$dir/run PIPEWIRE_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state \
  XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache HOME=$dir
unset PIPEWIRE_REMOTE PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME

# A session bus of its own: WirePlumber needs one, and must not meet a desktop's.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/run/bus" </dev/null >"$dir/dbus.log" 2>&1 &
bus=$!
export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/run/bus

pipewire </dev/null >"$dir/pipewire.log" 2>&1 &
pipewire=$!
echo "$pipewire 0 $bus" >"$dir/pids"

# Polls a command until it succeeds; the limit is for a loaded machine.
until_ready() { # seconds what command...
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until timeout 5 "$@" >/dev/null 2>&1; do
    if ((SECONDS > deadline)); then
      echo "private_pipewire.sh: $what did not answer" >&2
      cat "$dir/pipewire.log" "$dir/wireplumber.log" "$dir/dbus.log" >&2 2>/dev/null || true
      return 1
    fi
    sleep 0.02
  done
}

until_ready 20 "the session bus" test -S "$dir/run/bus"
until_ready 20 "pipewire" pw-cli info 0
wireplumber </dev/null >"$dir/wireplumber.log" 2>&1 &
wireplumber=$!
echo "$pipewire $wireplumber $bus" >"$dir/pids"
# WirePlumber makes the "default" metadata once its scripts run.
until_ready 20 "wireplumber" sh -c 'pw-metadata -n default | grep -q "Found \"default\" metadata"'
