# Shared helpers for the scripts in tests/daw (sourced, not run): process
# bookkeeping, waiting on log lines, and a private JACK server per run
# (jackd2, or PipeWire with LEDRA_JACK_KIND=pipewire).

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/jack_server.sh"

# Every process we start is recorded here and ended by its id, never by name.
daw_pids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

note() { echo "[$(date +%T.%3N)] $*" >&2; }

start_bg() { # log-file command...
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  daw_pids+=($!)
  last_pid=$!
}

stop_pid() { # pid [signal]: ends one of our processes and reaps it
  local pid=$1 signal=${2:-TERM}
  kill -0 "$pid" 2>/dev/null || return 0
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
}

stop_all() { # ends our processes, newest first, then the JACK server
  local i
  for ((i = ${#daw_pids[@]} - 1; i >= 0; i--)); do stop_pid "${daw_pids[i]}"; done
  daw_pids=()
  stop_jack_server
}

# Waits until a line matching an extended regex appears in a file; prints it.
# The limit is an upper bound for a loaded machine, not a pause: the wait ends
# as soon as the line is there. With a pid, also ends (status 2) when it died.
wait_for_line() { # file regex seconds [pid]
  local file=$1 regex=$2 limit=$3 pid=${4:-} line
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    if line=$(grep -m1 -E -- "$regex" "$file" 2>/dev/null); then
      echo "$line"
      return 0
    fi
    if [[ -n "$pid" ]] && ! kill -0 "$pid" 2>/dev/null; then
      line=$(grep -m1 -E -- "$regex" "$file" 2>/dev/null) && { echo "$line"; return 0; }
      return 2
    fi
    sleep 0.05
  done
  return 1
}

# A JACK server of our own (dummy driver, no sound hardware needed). Its name
# must not be any client's name: JACK2 would put both sockets at one path.
start_jack() { # server-name log-file [period]
  start_jack_server "$@" || fail "JACK server $1 ($jack_server_kind) did not start"
  note "JACK server: $jack_server_kind"
  jack_pid=$jack_server_pid
  # ended with the processes started after it (a retried Ardour start ends its own)
  daw_pids+=("$jack_pid")
}

# Builds the C tools into a folder of their own unless they are given.
build_tools() { # source-dir build-dir
  local source=$1 build=$2
  if ! command -v pkg-config >/dev/null || ! pkg-config --exists jack; then fail "libjack-jackd2-dev is not installed"; fi
  mkdir -p "$build"
  flock /tmp/ledra-build.lock cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log" >&2; fail "cannot configure the tools"; }
  flock /tmp/ledra-build.lock cmake --build "$build" >"$build/build.log" 2>&1 \
    || { cat "$build/build.log" >&2; fail "cannot build the tools"; }
}
