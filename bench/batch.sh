#!/usr/bin/env bash
# velmaret-cli jad on a collection: 10,000 real-size JARs (the 19 real suites of the shared
# fixtures, copied into a temporary folder outside the repository), written by
# `velmaret-cli jad -j1 DIR`, `-j0 DIR` and `-j0 -k DIR` and by a one-process Python zipfile
# script doing the same (bench/jad_zipfile.py). Prints the median wall time and peak RSS of each,
# side by side, and the ratios that the goals are about: -j1 and -j0 -k time over the script's,
# -j1's peak RSS.
#
#   bench/batch.sh [RUNS] [JARS]      (default: 3 runs, 10000 JARs)
#
# Then the peak RSS of jad -j1 over RSS_JARS (default 100,000; 0 leaves it out) JARs: hard links
# to one real JAR under the 19 suites' names in folders of 19, so they take no room but their
# descriptors'.
#
# Environment: VELMARET_CLI (default: a Release build made in build-bench), VELMARET_BASELINE
# (another velmaret-cli, measured beside it as "before-..."), BENCH_TMP (where the
# JARs go: default /dev/shm when it has room, so that writing costs what a page-cache write costs
# and no disk is measured, else $TMPDIR or /tmp), VELMARET_FIXTURES (default: ../shared/fixtures).
# VELMARET_PYTHON is the peer's Python (default: Debian's /usr/bin/python3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
count=${2:-10000}
fixtures=${VELMARET_FIXTURES:-$root/../shared/fixtures}

python=${VELMARET_PYTHON:-/usr/bin/python3}
for tool in "$python" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "batch.sh: $tool is missing" >&2; exit 2; }
done
suites=("$fixtures"/real-jars/*/*.jar)
[ -f "${suites[0]}" ] || { echo "batch.sh: no JARs in $fixtures/real-jars" >&2; exit 2; }
cli=${VELMARET_CLI:-}
if [ -z "$cli" ]; then
  bash "$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DVELMARET_APP=OFF -DVELMARET_TESTS=OFF >/dev/null
  cli=$root/build-bench/velmaret-cli
fi

place=${BENCH_TMP:-}
if [ -z "$place" ]; then
  place=${TMPDIR:-/tmp}
  # The JARs take about 80 KiB each.
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 {print $4}')" -gt $((count * 200)) ]; then
    place=/dev/shm
  fi
fi
work=$(mktemp -d "$place/velmaret-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
jars=$work/jars
echo "copying $count JARs into $jars ..."
# shellcheck source=bench/copy_suites.sh
source "$root/bench/copy_suites.sh"
copy_suites "$jars" "$count" "${suites[@]}"

# One run, the descriptors of the run before removed first (not timed): "microseconds kilobytes".
timed() {
  find "$jars" -name '*.jad' -delete
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M" -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr"; then
    echo "batch.sh: failed: $*" >&2
    tail -5 "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  local written
  written=$(wc -l <"$work/stdout")
  [ "$written" = "$count" ] || { echo "batch.sh: $* wrote $written descriptors" >&2; exit 1; }
  echo "$(((end - start) / 1000)) $(cat "$work/time")"
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# They take turns, run by run, so a change in the machine's load falls on all alike.
declare -A times sizes
names=(velmaret-j1 velmaret-j0 velmaret-j0-k python-zipfile)
commands=("$cli jad -j1 $jars" "$cli jad -j0 $jars" "$cli jad -j0 -k $jars"
  "$python $root/bench/jad_zipfile.py $jars")
baseline=${VELMARET_BASELINE:-}
if [ -n "$baseline" ]; then
  names+=(before-j1 before-j0-k)
  commands+=("$baseline jad -j1 $jars" "$baseline jad -j0 -k $jars")
fi
echo "measuring, $runs runs each ..."
for ((i = 0; i < runs; i++)); do
  for k in "${!names[@]}"; do
    # shellcheck disable=SC2086
    read -r t m < <(timed ${commands[$k]})
    times[${names[$k]}]+="$t "
    sizes[${names[$k]}]+="$m "
  done
done
declare -A wall rss
for name in "${names[@]}"; do
  wall[$name]=$(printf '%s\n' ${times[$name]} | median)
  rss[$name]=$(printf '%s\n' ${sizes[$name]} | median)
done

echo
echo "$count JARs ($(du -sm "$jars" | cut -f1) MiB, the 19 real suites copied, in $place)," \
  "median of $runs runs; -j0 is $(nproc) jobs here"
printf '%-16s %10s %10s %14s\n' tool "wall s" "RSS MiB" "time/python"
for name in "${names[@]}"; do
  awk -v n="$name" -v t="${wall[$name]}" -v m="${rss[$name]}" -v p="${wall[python-zipfile]}" \
    'BEGIN { printf "%-16s %10.2f %10.1f %14.2f\n", n, t / 1e6, m / 1024, t / p }'
done
echo
for who in velmaret ${baseline:+before}; do
  awk -v w="$who" -v a="${wall[$who-j1]}" -v b="${wall[$who-j0-k]}" -v p="${wall[python-zipfile]}" \
    -v m="${rss[$who-j1]}" 'BEGIN {
      printf "%s: jad -j1 / python: %.2f (goal <= 0.28)\n", w, a / p
      printf "%s: jad -j0 -k / python: %.2f (goal <= 0.06)\n", w, b / p
      printf "%s: jad -j1 peak RSS: %.1f MiB (goal <= 8 MiB over 100,000 JARs)\n", w, m / 1024 }'
done

rss_jars=${RSS_JARS:-100000}
if [ "$rss_jars" -gt 0 ]; then
  links=$work/links
  mkdir -p "$links"
  cp "${suites[0]}" "$work/seed.jar"
  echo
  echo "making $rss_jars hard links for the peak RSS ..."
  python3 - "$work/seed.jar" "$links" "$rss_jars" "${suites[@]}" <<'PY'
import os, sys
seed, links, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = [os.path.basename(p) for p in sys.argv[4:]]
for i in range(count):
    folder = os.path.join(links, "set%05d" % (i // len(names)))
    if i % len(names) == 0:
        os.mkdir(folder)
    os.link(seed, os.path.join(folder, names[i % len(names)]))
PY
  for who in velmaret ${baseline:+before}; do
    tool=$cli
    [ "$who" = velmaret ] || tool=$baseline
    find "$links" -name '*.jad' -delete
    /usr/bin/time -f "%M" -o "$work/time" "$tool" jad -j1 "$links" >/dev/null 2>"$work/stderr"
    awk -v w="$who" -v m="$(cat "$work/time")" -v n="$rss_jars" \
      'BEGIN { printf "%s: jad -j1 over %d JARs, peak RSS %.1f MiB (goal <= 8 MiB)\n", w, n, m / 1024 }'
  done
fi
