# Sourced by the scripts that need a JACK server of their own: jackd2 with its
# dummy driver, or, when LEDRA_JACK_KIND=pipewire, a private PipeWire (the
# JACK most Linux desktops have now), so the same test runs on both.
#   start_jack_server NAME LOG [PERIOD [INPUTS]]  sets jack_server_pid (the
#                                         process to stop or hold still) and the
#                                         environment its clients need; INPUTS
#                                         capture ports (jackd2 only, 2 unless said)
#   stop_jack_server
# NAME must be no client's name: jackd2 would put both sockets at one path.

jack_server_kind=${LEDRA_JACK_KIND:-jackd}
jack_server_pid=
jack_server_dir=
jack_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# PipeWire's libjack for every JACK program started from here on (as pw-jack does).
use_pipewire_jack() {
  case ":${LD_LIBRARY_PATH:-}:" in
    *":/usr/\${LIB}/pipewire-0.3/jack:"*) ;;
    *) export LD_LIBRARY_PATH='/usr/${LIB}/pipewire-0.3/jack'${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} ;;
  esac
}

start_jack_server() { # name log [period [inputs]]
  local name=$1 log=$2 period=${3:-1024} inputs=${4:-2}
  export JACK_NO_AUDIO_RESERVATION=1

  if [[ $jack_server_kind == pipewire ]]; then
    jack_server_dir=$(mktemp -d "${TMPDIR:-/tmp}/ledra-pw-$name.XXXXXX")
    "$jack_scripts/private_pipewire.sh" start "$jack_server_dir" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
    export XDG_RUNTIME_DIR=$jack_server_dir/run PIPEWIRE_RUNTIME_DIR=$jack_server_dir/run
    # The period PipeWire runs at, as jackd's -p.
    export PIPEWIRE_QUANTUM=$period/48000
    unset JACK_DEFAULT_SERVER
    use_pipewire_jack
    jack_server_pid=$("$jack_scripts/private_pipewire.sh" pid "$jack_server_dir")
    return 0
  fi

  export JACK_DEFAULT_SERVER=$name
  jackd --no-realtime -n "$name" -d dummy -r 48000 -p "$period" -C "$inputs" </dev/null >"$log" 2>&1 &
  jack_server_pid=$!
  jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$log" >&2; return 1; }
}

stop_jack_server() {
  if [[ -n $jack_server_dir ]]; then
    "$jack_scripts/private_pipewire.sh" stop "$jack_server_dir"
    jack_server_dir=
  elif [[ -n $jack_server_pid ]]; then
    kill -CONT "$jack_server_pid" 2>/dev/null || true
    kill -TERM "$jack_server_pid" 2>/dev/null || true
    wait "$jack_server_pid" 2>/dev/null || true
  fi
  jack_server_pid=
}
