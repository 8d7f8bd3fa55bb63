#!/usr/bin/env bash
# The window's create all against velmaret-cli jad on the same JARs: the 19 real suites of
# ../shared/fixtures/real-jars copied into a temporary folder until there are COUNT of them.
# The window runs on the offscreen platform through bench/window_bench.cpp, which starts it with
# the JARs in its list and runs create all as Ctrl+J does. Prints the median wall time and peak
# RSS of each, the window's time relative to the CLI's, and the window's time for each thousand
# items of its last run (the same for the first thousand and the last: no step grows with the
# list).
#   bench/window.sh [COUNT] [RUNS]     (default: 10,000 JARs, 3 runs, a Release build made in
#                                       build-bench-window)
# Environment: BENCH_TMP, where the JARs go (default $TMPDIR or /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-10000}
runs=${2:-3}
build=$root/build-bench-window
suites=$root/../shared/fixtures/real-jars

bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DVELMARET_TESTS=OFF \
  -DVELMARET_BENCH=ON >/dev/null
cli=$build/velmaret-cli
window=$build/bench/window_bench

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/velmaret-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

mapfile -t sources < <(find "$suites" -name '*.jar' | sort)
((${#sources[@]})) || { echo "window.sh: no JARs in $suites" >&2; exit 2; }
mkdir "$work/jars"
for ((i = 0; i < count; i++)); do
  source=${sources[i % ${#sources[@]}]}
  cp "$source" "$work/jars/$(printf '%05d' "$i")-$(basename "$source")"
done
jars=("$work"/jars/*.jar)
echo "$count JARs, $(du -sh "$work/jars" | cut -f1); runs: $runs"

# shellcheck source=bench/timed.sh
source "$root/bench/timed.sh"
# One timed run, after removing the descriptors of the previous one, so that every run writes
# them anew.
fresh() {
  rm -f "$work"/jars/*.jad
  timed "$@"
}

median() { sort -g | sed -n "$(((runs + 1) / 2))p"; }

# The two are interleaved, so that a change in the machine's load falls on both.
cli_times=() cli_rss=() window_times=() window_rss=()
for ((r = 0; r < runs; r++)); do
  read -r t m < <(fresh "$cli" jad "${jars[@]}")
  cli_times+=("$t") cli_rss+=("$m")
  read -r t m < <(fresh "$window" "${jars[@]}")
  window_times+=("$t") window_rss+=("$m")
done
cli_t=$(printf '%s\n' "${cli_times[@]}" | median)
window_t=$(printf '%s\n' "${window_times[@]}" | median)
printf '%-34s %10s %13s\n' "" "median" "peak RSS"
printf '%-34s %8.3f s %10d KB\n' "velmaret-cli jad, $count JARs" "$cli_t" \
  "$(printf '%s\n' "${cli_rss[@]}" | median)"
printf '%-34s %8.3f s %10d KB\n' "window create all, $count JARs" "$window_t" \
  "$(printf '%s\n' "${window_rss[@]}" | median)"
awk -v w="$window_t" -v c="$cli_t" 'BEGIN { printf "window / CLI: %.2fx\n", w / c }'
echo "window, last run:"
cat "$work/err"
