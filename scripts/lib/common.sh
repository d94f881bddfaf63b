# Sourced by the scripts in scripts/: what several of them do alike.

# wait_for_log_line LOG PATTERN PID: waits until the file LOG holds a line matching PATTERN (grep),
# looking every 0.1 s for at most 10 s. Returns 0 once it does, 1 at once when the process PID has
# ended first, 2 when the 10 s are over; each caller says what that means for it.
wait_for_log_line() {
  local log=$1 pattern=$2 pid=$3
  for _ in $(seq 100); do
    grep -q "$pattern" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { grep -q "$pattern" "$log" 2>/dev/null && return 0; return 1; }
    sleep 0.1
  done
  grep -q "$pattern" "$log" 2>/dev/null && return 0
  return 2
}
