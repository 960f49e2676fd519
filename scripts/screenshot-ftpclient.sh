#!/usr/bin/env bash
# Starts the FTP client on a virtual X display, draws its site-profile window, connects it through
# the quick-connect boxes to a pyftpdlib server on loopback, and saves the pictures as
# build/screenshots/ftp-client*.png, its options window too (BUILD_DIR overrides "build").
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
build="${BUILD_DIR:-build}"
program="$build/program/Ostrevy"
[ -x "$program" ] || { echo "$program is missing: build first (scripts/build.sh)." >&2; exit 1; }
shots="$(realpath -m "$build/screenshots")"
mkdir -p "$shots"

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
server_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program's own folders and a home folder of sample files, so the picture never touches the
# user's files or settings.
export QUENMAR_DATA_DIR="$work/data" QUENMAR_REGISTRY_DIR="$work/registry" QUENMAR_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/xdg-runtime"
export HOME="$work/home"
mkdir -p "$QUENMAR_DATA_DIR" "$QUENMAR_REGISTRY_DIR" "$QUENMAR_RUNTIME_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$QUENMAR_RUNTIME_DIR" "$XDG_RUNTIME_DIR"
sample() { mkdir -p "$(dirname "$1")"; head -c "$2" /dev/zero > "$1"; }
mkdir -p "$HOME/Documents" "$HOME/Downloads" "$HOME/Pictures" "$HOME/Projects"
sample "$HOME/budget-2024.ods" 18342
sample "$HOME/holiday.jpg" 2485120
sample "$HOME/notes.txt" 1204
sample "$HOME/site-backup.tar.gz" 73400320
server="$work/server"
mkdir -p "$server/pub/releases" "$server/incoming" "$server/www"
sample "$server/README" 2048
sample "$server/index.html" 5120
sample "$server/pub/releases/tool-1.2.tar.gz" 1048576
sample "$server/logo.png" 30411
printf 'demo pass' > "$work/password"
mkdir -p "$QUENMAR_DATA_DIR/Profiles"
printf '[PROFILE]\r\nsname=Local test server\r\nadresa=127.0.0.1\r\nID=\r\nPassive=1\r\npass=\r\nport=2121\r\n' \
  > "$QUENMAR_DATA_DIR/Profiles/Local test server.Profile"

port="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
/usr/bin/python3 tests/peers/ftpserver.py --port "$port" --root "$server" --user demo \
  --password-file "$work/password" >"$work/server.log" 2>&1 &
server_pid=$!

start_xvfb "$work"

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 100); do
  window="$(xdotool search --name '^Brisquel$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { cat "$work/program.log" >&2; echo "The main window did not appear." >&2; exit 1; }
sleep 1

# The site-profile window, from the "&Connect" button of the quick-connect panel; Escape closes it.
xdotool mousemove 396 255 click 1
for _ in $(seq 50); do
  xdotool search --name '^Connection information$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 0.8
# Its "Private" tab, with the saved profile chosen.
xdotool mousemove 153 128 click 1
sleep 0.3
xdotool mousemove 110 166 click 1
sleep 0.5
import -window root -crop 600x460+0+0 "$shots/ftp-client-profiles.png"
xdotool key Escape
sleep 0.5

# The quick-connect boxes take the keyboard in order: address, user, password, port; Enter in the
# password box connects.
xdotool windowfocus --sync "$window"
xdotool mousemove 110 223 click 1
xdotool type --delay 20 "127.0.0.1"
xdotool key Tab && xdotool type --delay 20 "demo"
xdotool key Tab Tab && xdotool type --delay 20 "$port"
xdotool key shift+Tab && xdotool type --delay 20 "demo pass"
xdotool key Return
for _ in $(seq 50); do
  grep -q "LIST\|MLSD" "$work/server.log" 2>/dev/null && break
  sleep 0.2
done
sleep 1.5   # let the listing and the first paint finish
import -window root -crop 630x612+0+0 "$shots/ftp-client.png"

# The options window, from the movie's "Options" button.
xdotool mousemove 260 129 click 1
for _ in $(seq 50); do
  xdotool search --name '^Options$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 0.8
options="$(xdotool search --name '^Options$' | head -n1)"
import -window "$options" "$shots/ftp-client-options.png"
echo "Saved $shots/ftp-client.png, ftp-client-profiles.png and ftp-client-options.png"
