#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, the Debian package and
# its checks (where dpkg-deb is), an ASan+UBSan build, and the fuzz targets for a fixed time each.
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

passed=0
# Runs one build's tests and adds its count to the total.
run_ctest() {
  local log
  log=$(mktemp)
  ctest --test-dir "$1" --output-on-failure -j "$jobs" | tee "$log"
  local status=${PIPESTATUS[0]}
  local count
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  [ "$status" = 0 ] || exit "$status"
  passed=$((passed + ${count:-0}))
}

echo "== normal build"
bash "$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest "$root/build-test"

# The Debian package, where dpkg's tools are: a Release build of its own, then its checks.
if command -v dpkg-deb >/dev/null; then
  echo "== Debian package"
  deb=$(bash "$root/scripts/package.sh" "$root/build-package" | tail -n 1)
  bash "$root/tests/package/check_deb.sh" "$deb"
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELMARET_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest "$root/build-asan"
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== fuzz targets, ${fuzz_seconds} s each"
bash "$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMARET_FUZZ=ON \
  -DVELMARET_APP=OFF -DVELMARET_TESTS=OFF
bash "$root/fuzz/run.sh" "$root/build-fuzz/fuzz" "$fuzz_seconds"
targets=$(find "$root/build-fuzz/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | wc -l)

echo "== $targets fuzz targets ran without a finding"
echo "total: $passed passed, 0 failed"
