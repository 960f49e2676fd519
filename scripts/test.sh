#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitize first, builds into
# build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there;
# any report fails its test. Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
configure=()
if [ "${1:-}" = --sanitize ]; then
  shift
  build=build-sanitize
  configure=(-DQUENMAR_SANITIZE=ON)
fi
bash scripts/install-deps.sh
BUILD_DIR="$build" bash scripts/build.sh "${configure[@]}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
