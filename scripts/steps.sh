# Sourced by the scripts that a person runs: each step prints one line, its
# own output goes to a log file, and a failure shows the end of that log and
# where the whole of it is.
#
# Before calling step, set step_name (the line's prefix) and step_log (the
# log file; it is started afresh by the first step).

step() {
  local what=$1
  shift
  if [ -z "${step_log_started:-}" ]; then
    mkdir -p "$(dirname "$step_log")"
    : >"$step_log"
    step_log_started=1
  fi
  echo "$step_name: $what"
  echo "=== $what: $*" >>"$step_log"
  if ! "$@" >>"$step_log" 2>&1; then
    {
      echo "$step_name: $what failed; its last lines:"
      tail -n 20 "$step_log" | sed 's/^/  /'
      echo "$step_name: the full log is $step_log"
    } >&2
    exit 1
  fi
}
