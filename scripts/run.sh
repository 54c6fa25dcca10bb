#!/usr/bin/env bash
# Installs what is needed, builds the engine and runs the sample game. Prints
# one line per step; the build's output goes to build/logs/run.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
step_name=run
step_log="$PWD/build/logs/run.log"

bash scripts/install-deps.sh

build=build/release
step "configuring $build" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORE_TESTS=OFF
step "building the sample game" cmake --build "$build" -j "$(nproc)" --target sample_game
echo "run: starting the sample game"
exec "$build/examples/sample_game" "$@"
