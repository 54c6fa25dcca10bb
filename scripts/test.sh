#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then runs each fuzz target
# for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-platform-includes.sh

jobs=$(nproc)
build=build/sanitize
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORE_SANITIZE=ON -DCORE_BENCH=OFF
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Fuzz targets: built with clang and libFuzzer, each run briefly.
fuzz_seconds=${FUZZ_SECONDS:-5}
targets=()
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("fuzz_$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -gt 0 ]; then
  fbuild=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORE_FUZZ=ON -DCORE_TESTS=OFF -DCORE_BENCH=OFF
  cmake --build "$fbuild" -j "$jobs" --target "${targets[@]}"
  for t in "${targets[@]}"; do
    corpus="$fbuild/corpus/$t"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${t#fuzz_}"
    echo "fuzz: $t for ${fuzz_seconds}s"
    if [ -d "$seeds" ]; then
      "$fbuild/fuzz/$t" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 "$corpus" "$seeds"
    else
      "$fbuild/fuzz/$t" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 "$corpus"
    fi
  done
fi
echo "all tests and fuzz runs passed"
