#!/usr/bin/env bash
# velmaret-cli jad on a collection on disk: 10,000 real-size JARs (the 19 real suites of the
# shared fixtures, copied into a temporary folder outside the repository, on the disk rather than
# in memory), written by bench/jad_zipfile.py (the batch script, which writes every descriptor to
# a temporary file and renames it over the .jad), by `velmaret-cli jad -q -j1 DIR` with no
# descriptor there yet, and by the same command again over the unchanged descriptors it wrote,
# which it leaves as they are. Prints the median wall time of each and the ratios the goals are
# about: the unchanged rerun and the fresh run over the batch script's time.
#
#   bench/rerun.sh [RUNS] [JARS]      (default: 3 runs, 10000 JARs)
#
# Environment: VELMARET_CLI (default: a Release build made in build-bench), BENCH_TMP (where the
# JARs go: default /var/tmp, a disk folder), VELMARET_FIXTURES (default: ../shared/fixtures).
# VELMARET_PYTHON is the peer's Python (default: Debian's /usr/bin/python3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
count=${2:-10000}
fixtures=${VELMARET_FIXTURES:-$root/../shared/fixtures}

python=${VELMARET_PYTHON:-/usr/bin/python3}
command -v "$python" >/dev/null || { echo "rerun.sh: $python is missing" >&2; exit 2; }
suites=("$fixtures"/real-jars/*/*.jar)
[ -f "${suites[0]}" ] || { echo "rerun.sh: no JARs in $fixtures/real-jars" >&2; exit 2; }
cli=${VELMARET_CLI:-}
if [ -z "$cli" ]; then
  bash "$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DVELMARET_APP=OFF -DVELMARET_TESTS=OFF >/dev/null
  cli=$root/build-bench/velmaret-cli
fi

place=${BENCH_TMP:-/var/tmp}
work=$(mktemp -d "$place/velmaret-rerun-XXXXXX")
trap 'rm -rf "$work"' EXIT
jars=$work/jars
echo "copying $count JARs into $jars ($(df -PT "$place" | awk 'NR == 2 {print $2}')) ..."
# shellcheck source=bench/copy_suites.sh
source "$root/bench/copy_suites.sh"
copy_suites "$jars" "$count" "${suites[@]}"
sync

# One run's wall time in microseconds. "fresh" removes the descriptors first (not timed).
timed() {
  local mode=$1
  shift
  [ "$mode" = fresh ] && find "$jars" -name '*.jad' -delete
  local start end
  start=$(date +%s%N)
  if ! "$@" >/dev/null 2>"$work/stderr"; then
    # A suite that will not install is a warning, not a failure; anything else stops the bench.
    echo "rerun.sh: failed: $*" >&2
    tail -5 "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A times
echo "measuring, $runs runs each ..."
for ((i = 0; i < runs; i++)); do
  times[python]+="$(timed keep "$python" "$root/bench/jad_zipfile.py" "$jars") "
  times[fresh]+="$(timed fresh "$cli" jad -q -j1 "$jars") "
  # The descriptors the fresh run wrote, read again and left as they are.
  times[rerun]+="$(timed keep "$cli" jad -q -j1 "$jars") "
done
declare -A wall
for name in python fresh rerun; do wall[$name]=$(printf '%s\n' ${times[$name]} | median); done

echo
echo "$count JARs ($(du -sm "$jars" | cut -f1) MiB, in $place), median of $runs runs"
printf '%-28s %10s %14s\n' run "wall s" "time/python"
for name in python fresh rerun; do
  label=$name
  [ "$name" = python ] && label="python zipfile (batch)"
  [ "$name" = fresh ] && label="jad -q -j1, no .jad yet"
  [ "$name" = rerun ] && label="jad -q -j1, unchanged"
  awk -v n="$label" -v t="${wall[$name]}" -v p="${wall[python]}" \
    'BEGIN { printf "%-28s %10.2f %14.2f\n", n, t / 1e6, t / p }'
done
echo
awk -v r="${wall[rerun]}" -v f="${wall[fresh]}" -v p="${wall[python]}" 'BEGIN {
  printf "unchanged rerun / python: %.2f (goal <= 0.2)\n", r / p
  printf "fresh jad / python: %.2f (as fast as before: 0.3)\n", f / p }'
