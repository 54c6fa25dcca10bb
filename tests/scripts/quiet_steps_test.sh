#!/usr/bin/env bash
# scripts/run.sh on a machine that lacks packages, with apt-get, CMake and the
# game replaced by stand-ins that print a great deal: the person sees a line
# per step and then the game; the rest is in the logs, and a failed step
# points to its log.
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The scripts in a tree of their own, so that their logs land there.
tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin"
cp "$source_dir"/scripts/*.sh "$tree/scripts/"

stub() {
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
noise='for i in $(seq 400); do echo "$(basename "$0") $*: progress line $i"; done'
stub dpkg-query 'exit 1'
stub sudo 'exec "$@"'
stub apt-get "$noise"'
for word in "$@"; do
  if [ "$word" = "${FAIL_APT:-}" ]; then echo "E: the stand-in cannot $word" >&2; exit 100; fi
done'
stub cmake "$noise"'
if [ "$1" = --build ]; then
  mkdir -p "$2/examples"
  printf "#!/bin/sh\necho the game: \$*\n" >"$2/examples/sample_game"
  chmod +x "$2/examples/sample_game"
fi'
export PATH="$work/bin:$PATH"

# A whole run.
out=$(bash "$tree/scripts/run.sh" data 3 2>&1)
status=$?
[ $status -eq 0 ] || fail "run.sh ended with $status"
lines=$(printf '%s\n' "$out" | wc -l)
[ "$lines" -le 6 ] || fail "run.sh printed $lines lines"
case $out in *"progress line"*) fail "run.sh let the tools' output through" ;; esac
[ "$(printf '%s\n' "$out" | tail -n 1)" = "the game: data 3" ] || fail "the game's output is not last"
grep -q "apt-get .* install .*: progress line 400" "$tree/build/logs/install-deps.log" 2>/dev/null ||
  fail "the package manager's output is not in build/logs/install-deps.log"
grep -q "cmake --build .*: progress line 400" "$tree/build/logs/run.log" 2>/dev/null ||
  fail "the build's output is not in build/logs/run.log"

# A step that fails says which, shows why and names the log.
rm -rf "$tree/build"
err=$(FAIL_APT=install bash "$tree/scripts/install-deps.sh" 2>&1 >/dev/null)
status=$?
[ $status -ne 0 ] || fail "a failed install ended with 0"
log=$tree/build/logs/install-deps.log
case $err in *"$log"*) ;; *) fail "the error does not name $log" ;; esac
case $err in *"E: the stand-in cannot install"*) ;; *) fail "the error does not show the failure" ;; esac
grep -q "E: the stand-in cannot install" "$log" 2>/dev/null || fail "the log lacks the failure"

if [ $failures -ne 0 ]; then
  printf 'run.sh printed:\n%s\n' "$out"
  exit 1
fi
echo "quiet steps: passed"
