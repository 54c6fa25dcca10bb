#!/usr/bin/env bash
# Installs what is needed, builds the options launcher and starts it on this
# desktop. It runs in a scratch copy of the example game directory
# (build/launcher-demo), so the options it saves stay out of the repository.
# Prints one line per step; the build's output goes to build/logs/run-launcher.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
step_name=run-launcher
step_log="$PWD/build/logs/run-launcher.log"

bash scripts/install-deps.sh

build=build/release
step "configuring $build" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORE_TESTS=OFF
step "building the launcher" cmake --build "$build" -j "$(nproc)" --target Kantrel

demo=build/launcher-demo
mkdir -p "$demo/game"
# Options saved by an earlier run are kept.
cp -n launcher/example/game/* "$demo/game/"
launcher="$PWD/$build/launcher/Kantrel"
cd "$demo"
exec "$launcher" "$@"
