#!/usr/bin/env bash
# Installs what is needed, builds the engine and runs the sample game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORE_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target sample_game
"$build/examples/sample_game" "$@"
