#!/usr/bin/env bash
# Installs what is needed, then with clang:
#  1. one AddressSanitizer/UndefinedBehaviorSanitizer build whose library
#     serves both every test program and every fuzz target: runs every test,
#     then each fuzz target for a few seconds;
#  2. a ThreadSanitizer build of the library and of the test programs that
#     run threads: runs those tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-platform-includes.sh

jobs=$(nproc)
export CC=clang CXX=clang++
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORE_BENCH=OFF -DCORE_TEST_PCH=ON -DCORE_TEST_PER_PROGRAM=ON)

build=build/ci-asan
cmake -S . -B "$build" "${configure[@]}" -DCORE_SANITIZE=ON -DCORE_FUZZ=ON
cmake --build "$build" -j "$jobs"

# intercept_tls_get_addr=0: LeakSanitizer can take a stray range for a thread's
# dynamic TLS and crash its own tracer at exit, after every test has passed.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs"
# CTest shows no output of a skipped test: say here why one could not run.
grep -h '^SKIPPED' "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true

# Every fuzz/*.cpp is a target, built above; each runs briefly, in parallel.
fuzz_seconds=${FUZZ_SECONDS:-5}
run_fuzz() {
  local t=$1 corpus="$build/corpus/$1" seeds="fuzz/seeds/${1#fuzz_}"
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  # Leak reports need whole stacks to be matched against the suppressions.
  local asan=$ASAN_OPTIONS:fast_unwind_on_malloc=0
  local lsan=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
  # The suppressions must hold where frames have no names too (a machine
  # without the symbolizer): the seeds once, unsymbolized. Without the
  # fuzzer's memory watch: its thread, still starting when so short a run
  # ends on a loaded machine, is reported as a leak of the thread library.
  if [ -d "$seeds" ] && ! ASAN_OPTIONS=$asan:symbolize=0 LSAN_OPTIONS=$lsan \
      "$build/fuzz/$t" -runs=0 -rss_limit_mb=0 -timeout=10 -artifact_prefix="$build/corpus/$t-" \
      "$seeds" >"$build/corpus/$t.log" 2>&1; then
    cat "$build/corpus/$t.log"
    echo "fuzz: $t failed on its seeds without symbols"
    return 1
  fi
  if ! ASAN_OPTIONS=$asan LSAN_OPTIONS=$lsan "$build/fuzz/$t" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
      "${dirs[@]}" >"$build/corpus/$t.log" 2>&1; then
    cat "$build/corpus/$t.log"
    echo "fuzz: $t failed"
    return 1
  fi
  echo "fuzz: $t ran ${fuzz_seconds}s"
}
export -f run_fuzz
export build fuzz_seconds
targets=()
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("fuzz_$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -gt 0 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_fuzz "$1"' _ {}
fi

tbuild=build/ci-tsan
cmake -S . -B "$tbuild" "${configure[@]}" -DCORE_TSAN=ON
cmake --build "$tbuild" -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir "$tbuild" --output-on-failure -j "$jobs"

echo "all tests and fuzz runs passed"
