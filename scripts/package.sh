#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [DIR] (default: build-package). Installs what is
# missing, makes a Release build with Debian's hardening flags in DIR, runs the window test that
# draws the screenshot the package carries, and runs cpack. Prints the package's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build-package}")

bash "$root/scripts/setup.sh"

# Debian's compiler and linker flags for packages, with every hardening feature; without -g,
# since the package's programs are stripped anyway. CMake reads no CPPFLAGS: they go with the
# compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELMARET_APP=ON -DVELMARET_TESTS=ON -DVELMARET_SANITIZE=OFF -DVELMARET_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$dir" --target velmaret velmaret-cli app_tests

# The screenshot, drawn on the offscreen platform (no display needed).
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
rm -f "$dir/screenshots/main-window.png"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime \
  "$dir/tests/app/app_tests" theScreenshotShowsTheWindowWithItsList >/dev/null
[ -s "$dir/screenshots/main-window.png" ] || { echo "package.sh: no screenshot was made" >&2; exit 1; }

rm -f "$dir"/velmaret_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/velmaret_*.deb
