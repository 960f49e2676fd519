#!/usr/bin/env bash
# Builds everything into build/ (BUILD_DIR overrides it); build/program/ is the program folder.
# Arguments go to the configure step, e.g. -DQUENMAR_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
