# Sourced by the scripts that drive the real program under X.
# program_window PID [SECONDS=60]: prints the program's visible main window.
# xdotool gives up with BadWindow when a window it is looking at vanishes
# meanwhile (Wine makes and drops windows while a program starts, more so on
# a busy machine), so a search that failed is made again until the deadline.
program_window() {
  local pid=$1 deadline=$((SECONDS + ${2:-60})) window
  while ((SECONDS < deadline)); do
    window=$(timeout "$((deadline - SECONDS > 0 ? deadline - SECONDS : 1))" \
      xdotool search --sync --onlyvisible --pid "$pid" --name '^Ledra: Launchpad Mini MK3$' 2>/dev/null | head -n1) || true
    if [[ -n "$window" ]]; then
      echo "$window"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
