#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "start.sh: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it from a desktop session, or under Xvfb: xvfb-run -a bash scripts/start.sh" >&2
  echo "The command-line front end is ready: $root/build/velmaret-cli --help" >&2
  exit 1
fi
exec "$root/build/src/app/velmaret" "$@"
