#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, an ASan+UBSan build,
# and the fuzz targets for a fixed time each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${VELMARET_FUZZ_SECONDS:-60}

bash "$root/scripts/setup.sh"

# The Qt tests need no display: the offscreen platform and a private runtime folder.
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"

echo "== normal build"
bash "$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELMARET_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== fuzz targets, ${fuzz_seconds} s each"
bash "$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMARET_FUZZ=ON \
  -DVELMARET_APP=OFF -DVELMARET_TESTS=OFF
bash "$root/fuzz/run.sh" "$root/build-fuzz/fuzz" "$fuzz_seconds"
