#!/usr/bin/env bash
# Starts the download manager on a virtual X display, with a few sample rows in its lists, and
# saves a picture of the screen in build/screenshots/ (BUILD_DIR overrides "build"); then draws
# the settings window and the FTP client.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
build="${BUILD_DIR:-build}"
program="$build/program/Harlune"
[ -x "$program" ] || { echo "$program is missing: build first (scripts/build.sh)." >&2; exit 1; }
shots="$build/screenshots"
mkdir -p "$shots"

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program's own folders, so that the picture never touches the user's history or settings.
export QUENMAR_DATA_DIR="$work/data" QUENMAR_REGISTRY_DIR="$work/registry" QUENMAR_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/xdg-runtime"
mkdir -p "$QUENMAR_DATA_DIR" "$QUENMAR_REGISTRY_DIR" "$QUENMAR_RUNTIME_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$QUENMAR_RUNTIME_DIR" "$XDG_RUNTIME_DIR"

# Sample rows: seven lines each, queue first.
row() { printf '%s\r\n' "$@" "$(date +%-m/%-d/%y)"; }
{
  row "$HOME/Downloads/archive-2.4.tar.gz" "45%" "18.20 MB" "8.19 MB" "Downloading" "http://127.0.0.1/pub/archive-2.4.tar.gz"
  row "$HOME/Downloads/manual.pdf" "0%" "N/A" "N/A" "Not Downloaded" "ftp://127.0.0.1/docs/manual.pdf"
  row "$HOME/Downloads/setup.bin" "12%" "640.00 MB" "76.80 MB" "Paused/Stopped" "http://127.0.0.1/files/setup.bin"
  printf 'Complete List\r\n'
  row "$HOME/Downloads/music.mp3" "100%" "4.70 MB" "4.70 MB" "Download Success" "http://127.0.0.1/music.mp3"
  row "$HOME/Downloads/tools.zip" "100%" "1.20 MB" "1.20 MB" "Download Success" "ftp://127.0.0.1/tools.zip"
  printf 'Finish History\r\n'
} > "$QUENMAR_DATA_DIR/History.ini"

start_xvfb "$work"

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app_pid=$!
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Brisquel"' && break
  sleep 0.2
done
xwininfo -root -tree | grep -q '"Brisquel"' || { cat "$work/program.log" >&2; echo "The main window did not appear." >&2; exit 1; }
sleep 1.5   # let the first paint finish
import -window root "$shots/main-window.png"
echo "Saved $shots/main-window.png"

# The settings window, one picture per tab.
scripts/screenshot-settings.sh
# The FTP client's main window, connected to a server on loopback.
scripts/screenshot-ftpclient.sh
