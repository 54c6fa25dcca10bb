#!/usr/bin/env bash
# Runs a program on a virtual X display of its own (Xvfb); with
# --window-manager first, under a window manager (openbox) there. When either
# cannot start, says so and exits 77, which CTest reports as a skipped test.
set -u

window_manager=0
if [ "${1:-}" = "--window-manager" ]; then
  window_manager=1
  shift
fi

skip() {
  echo "SKIPPED (on a virtual display): $1"
  exit 77
}

# Waits up to ten seconds, while the process runs, for the test (-s, -e) to hold for the file.
wait_for() {
  for _ in $(seq 1 100); do
    [ "$1" "$2" ] && return 0
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  [ "$1" "$2" ]
}

command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/install-deps.sh installs it)"
if [ "$window_manager" = 1 ]; then
  command -v openbox >/dev/null 2>&1 || skip "openbox is not installed (scripts/install-deps.sh installs it)"
fi

ready=$(mktemp)
log=$(mktemp)
scratch=$(mktemp -d)
manager=
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" 2>"$log" &
server=$!
cleanup() {
  if [ -n "$manager" ]; then
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$ready" "$log" "$scratch"
}
trap cleanup EXIT

if ! wait_for -s "$ready" "$server"; then
  echo "Xvfb said:"
  cat "$log"
  skip "Xvfb could not start"
fi

export DISPLAY=":$(head -n1 "$ready" | tr -d '[:space:]')"
unset WAYLAND_DISPLAY

if [ "$window_manager" = 1 ]; then
  # It touches the file once it manages the screen; its own files stay in the scratch directory.
  XDG_CONFIG_HOME="$scratch" XDG_CACHE_HOME="$scratch" \
    openbox --sm-disable --config-file "$(dirname "$0")/window_manager_rc.xml" \
    --startup "touch $scratch/managing" >"$log" 2>&1 &
  manager=$!
  if ! wait_for -e "$scratch/managing" "$manager"; then
    echo "openbox said:"
    cat "$log"
    skip "openbox could not start"
  fi
fi
# No desktop session bus here; accessibility and portals stay quiet.
export NO_AT_BRIDGE=1 GTK_A11Y=none
"$@"
