#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x "$root/build/src/app/velmaret" ]; then
  exec "$root/build/src/app/velmaret" "$@"
else
  exec "$root/build/velmaret-cli" --help
fi
