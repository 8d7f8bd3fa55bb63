#!/usr/bin/env bash
# System calls per JAR of velmaret-cli jad, counted with strace -c -f: the 19 real suites of the
# shared fixtures copied COPIES times into a temporary folder, written by `jad DIR` and by
# `jad *.jar` run in that folder, each on fresh copies and again with the descriptors of the run
# before beside the JARs. The start-up (jad on an empty folder) is taken off. Then the system
# calls per entry of velmaret-cli extract, on a JAR of 10,000 small entries, into a fresh folder
# and again over the files it wrote (the start-up, an extract of a JAR of one entry, taken off).
#   bench/syscalls.sh [COPIES]     (default: 53 copies, 1,007 JARs)
# Environment: VELMARET_CLI (default: a Release build made in build-bench), VELMARET_BASELINE
# (another velmaret-cli, counted beside it as "before").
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
echo "goal: at most 10 per JAR (on fresh copies, as the JARs of a collection come)"

python3 - "$work" <<'PY'
import sys, zipfile
for name, count in (("one", 1), ("many", 10000)):
    with zipfile.ZipFile("%s/%s.jar" % (sys.argv[1], name), "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            z.writestr("com/example/p%02d/C%05d.class" % (i % 100, i),
                       b"\xca\xfe\xba\xbe" + bytes(40) + str(i).encode())
PY
printf '%-36s %10s\n' run calls/entry
for who in velmaret ${VELMARET_BASELINE:+before}; do
  tool=$cli
  [ "$who" = velmaret ] || tool=$VELMARET_BASELINE
  rm -rf "$work/out"
  one=$(calls "$tool" extract -d "$work/out" "$work/one.jar")
  rm -rf "$work/out"
  fresh=$(calls "$tool" extract -d "$work/out" "$work/many.jar")
  over=$(calls "$tool" extract -d "$work/out" "$work/many.jar")
  awk -v w="$who" -v o="$one" -v f="$fresh" -v e="$over" 'BEGIN {
    printf "%-36s %10.2f\n", w ": extract, fresh folder", (f - o) / 9999
    printf "%-36s %10.2f\n", w ": extract, over its files", (e - o) / 9999 }'
done
echo "goal: at most 8 per entry into a fresh folder"
