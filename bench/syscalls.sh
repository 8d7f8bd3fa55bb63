#!/usr/bin/env bash
# System calls per JAR of velmaret-cli jad, counted with strace -c -f: the 19 real suites of the
# shared fixtures copied COPIES times into a temporary folder, written by `jad DIR` and by
# `jad *.jar` run in that folder, each on fresh copies and again with the descriptors of the run
# before beside the JARs. The start-up (jad on an empty folder) is taken off.
#   bench/syscalls.sh [COPIES]     (default: 53 copies, 1,007 JARs)
# Environment: VELMARET_CLI (default: a Release build made in build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
copies=${1:-53}
command -v strace >/dev/null || { echo "syscalls.sh: strace is missing" >&2; exit 2; }
cli=${VELMARET_CLI:-}
if [ -z "$cli" ]; then
  bash "$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DVELMARET_APP=OFF -DVELMARET_TESTS=OFF >/dev/null
  cli=$root/build-bench/velmaret-cli
fi
suites=("$root"/../shared/fixtures/real-jars/*/*.jar)
[ -f "${suites[0]}" ] || { echo "syscalls.sh: no JARs in ../shared/fixtures/real-jars" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/jars" "$work/empty"
for ((i = 0; i < copies; i++)); do
  for jar in "${suites[@]}"; do cp "$jar" "$work/jars/$(printf '%02d' "$i")_$(basename "$jar")"; done
done
count=$(find "$work/jars" -name '*.jar' | wc -l)

# The calls of one strace -c -f summary, all system calls together.
calls() {
  strace -c -f -o "$work/summary" "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' "$work/summary"
}
start=$(calls "$cli" jad -k "$work/empty")
echo "$count JARs; start-up: $start calls"
printf '%-28s %10s\n' run calls/JAR
# row NAME ARGS...: jad run in the JARs' folder; the ARGS "*.jar" are expanded there.
row() {
  local name=$1 total
  shift
  # shellcheck disable=SC2068
  total=$(cd "$work/jars" && calls "$cli" jad $@)
  awk -v t="$total" -v s="$start" -v n="$count" -v name="$name" \
    'BEGIN { printf "%-28s %10.2f\n", name, (t - s) / n }'
}
rm -f "$work"/jars/*.jad
row "jad DIR, fresh" "$work/jars"
row "jad DIR, .jad beside" "$work/jars"
rm -f "$work"/jars/*.jad
row "jad *.jar, fresh" "*.jar"
row "jad *.jar, .jad beside" "*.jar"
echo "goal: at most 12 per JAR (on fresh copies, as the JARs of a collection come)"
