#!/usr/bin/env bash
# Runs a program on a virtual X display of its own (Xvfb). When Xvfb cannot
# start, says so and exits 77, which CTest reports as a skipped test.
set -u

skip() {
  echo "SKIPPED (on a virtual display): $1"
  exit 77
}

command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/install-deps.sh installs it)"

ready=$(mktemp)
log=$(mktemp)
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" 2>"$log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -f "$ready" "$log"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$ready" ]; then
  echo "Xvfb said:"
  cat "$log"
  skip "Xvfb could not start"
fi

export DISPLAY=":$(head -n1 "$ready" | tr -d '[:space:]')"
unset WAYLAND_DISPLAY
# No desktop session bus here; accessibility and portals stay quiet.
export NO_AT_BRIDGE=1 GTK_A11Y=none
"$@"
