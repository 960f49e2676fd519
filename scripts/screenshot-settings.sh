#!/usr/bin/env bash
# Pictures of every tab of the settings window, drawn on a virtual X display with sample values,
# saved as build/screenshots/settings-NN-<tab>.png (BUILD_DIR overrides "build").
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
build="${BUILD_DIR:-build}"
drawer="$build/tests/manager_tst_frmsettings"
[ -x "$drawer" ] || { echo "$drawer is missing: build first (scripts/build.sh)." >&2; exit 1; }
shots="$(realpath -m "$build/screenshots")"
mkdir -p "$shots"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

start_xvfb "$work"

# The window's test draws each tab with sample values; it keeps its own registry and data folders.
QT_QPA_PLATFORM=xcb QUENMAR_PROGRAM_DIR="$(realpath "$build/program")" QUENMAR_SCREENSHOT_DIR="$shots" \
  "$drawer" everyTabShowsOnlyItsFrame >"$work/drawer.log" 2>&1 || { cat "$work/drawer.log" >&2; exit 1; }
ls "$shots"/settings-*.png
