#!/usr/bin/env bash
# Starts headless Ardour with the test session on a private JACK server, a
# Mackie surface (the MCU probe unless a command is given) and the watchers,
# then runs a scenario against it, or waits for Ctrl-C; everything ends after.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/ardour.sh"

usage() {
  cat >&2 <<EOF
usage: $0 [options] [-- surface-command...]
  --profile NAME     "Mackie Control Universal Pro" (default) or "Mackie Control"
  --tools DIR        the built tools (mcu-probe, daw-transport, lp-standin, audio-watch);
                     built into the work folder when not given
  --launchpad        start the Launchpad stand-in ($LAUNCHPAD_PORT)
  --surface-early    start the surface together with Ardour, not after the session load
  --seconds N        seconds of tone in the session (4)
  --scenario CMD     run CMD once Ardour asked for the surface; its status is ours
  --keep             keep the work folder with all logs
The surface command and the scenario get JACK_DEFAULT_SERVER, MACKIE_OUT,
MACKIE_IN, MMC_IN, LAUNCHPAD_PORT, DAW_TOOLS, DAW_WORK and the logs
ARDOUR_LOG, MONITOR_LOG, SURFACE_LOG, TRANSPORT_LOG, AUDIO_LOG, LAUNCHPAD_LOG.
EOF
  exit 2
}

profile="Mackie Control Universal Pro" tools='' scenario='' keep=0 seconds=4
while (($#)); do
  case "$1" in
    --profile) profile=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    --launchpad) ARDOUR_WITH_LAUNCHPAD=1; shift ;;
    --surface-early) ARDOUR_SURFACE_START=with-ardour; shift ;;
    --seconds) seconds=$2; shift 2 ;;
    --scenario) scenario=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done

work=$(mktemp -d /tmp/ardour-run.XXXXXX)
cleanup() {
  ardour_down 2>/dev/null || true
  stop_all
  if ((keep)); then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ -z "$tools" ]]; then
  build_tools "$here" "$work/tools"
  tools=$work/tools
fi
ardour_init "$work" "$tools"
ardour_build_session "$seconds"

surface=("$@")
((${#surface[@]})) || surface=("$tools/mcu-probe" --name surface --wait 600)
ardour_up "$profile" "${surface[@]}"

export DAW_TOOLS=$tools DAW_WORK=$attempt_dir
note "Ardour is up (attempt $((ardour_retries + 1))); logs in $attempt_dir"
if [[ -n "$scenario" ]]; then
  status=0
  bash -c "$scenario" || status=$?
  exit "$status"
fi
note "Ctrl-C ends the run"
while kill -0 "$ardour_pid" 2>/dev/null; do sleep 0.5; done
fail "Ardour ended"
