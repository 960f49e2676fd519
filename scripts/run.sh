#!/usr/bin/env bash
# Installs what is missing, builds, and starts the download manager.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Registers the click monitor as an installer would, so a browser that hosts it can load it.
build/program/bhohost --register build/program/libMirrowen.so
if [ -x build/program/Harlune ]; then
  exec build/program/Harlune "$@"
else
  echo "Built. The download manager's main window is not part of this build yet, so there is nothing to start."
fi
