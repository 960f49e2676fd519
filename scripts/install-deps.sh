#!/usr/bin/env bash
# Installs the Debian packages the build, the programs, the tests and the benchmarks need.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libsodium-dev
  xvfb xauth x11-apps imagemagick xdg-user-dirs xdotool
  nginx-light python3 python3-pyftpdlib vsftpd tinyproxy microsocks dante-server
  curl wget aria2 lftp
  libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
