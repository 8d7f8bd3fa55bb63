#!/usr/bin/env bash
# Unshrink and unreduce: ours against Info-ZIP unzip where unzip has the method.
#   bench/shrink_reduce.sh [RUNS]     (default 5 runs per case; prints medians)
# Builds a Release tree and the driver bench/byte_coded_bench.cpp in a temporary folder, and
# makes a 64 MiB shrunk entry there (the big shrink fixture's text 64 times, shrunk by the
# driver) so the comparison is not lost in process start-up. Unzip here cannot unreduce, so for
# reduce only our own throughput is shown, over every reduced fixture decoded many times in one
# process.
set -euo pipefail
runs=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
legacy="$root/../shared/fixtures/legacy"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/build.sh" "$work/build" -DCMAKE_BUILD_TYPE=Release -DVELMARET_APP=OFF \
  -DVELMARET_TESTS=OFF -DVELMARET_BENCH=ON >/dev/null
driver="$work/build/bench/byte_coded_bench"

unzip -p "$legacy/big_shrink.zip" >"$work/journal.txt"
for _ in $(seq 64); do cat "$work/journal.txt"; done >"$work/journal64.txt"
"$driver" shrink "$work/journal64.txt" "$work/big64_shrink.zip" >/dev/null
unzip -tq "$work/big64_shrink.zip" >/dev/null

# Median wall time (s) and median peak RSS (KiB) of a command over $runs runs.
measure() {
  local times=() rss=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1
    read -r t m <"$work/t"
    times+=("$t")
    rss+=("$m")
  done
  local mt mr
  mt=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  mr=$(printf '%s\n' "${rss[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  echo "$mt $mr"
}

row() {  # name, ours "t rss", unzip "t rss"
  read -r ot orss <<<"$2"
  if [ -n "${3:-}" ]; then
    read -r ut urss <<<"$3"
    awk -v n="$1" -v ot="$ot" -v or="$orss" -v ut="$ut" -v ur="$urss" 'BEGIN {
      printf "%-34s ours %6.2f s %6d KiB   unzip %6.2f s %6d KiB   unzip/ours %.2f\n",
             n, ot, or, ut, ur, (ot > 0 ? ut / ot : 0) }'
  else
    awk -v n="$1" -v ot="$ot" -v or="$orss" 'BEGIN {
      printf "%-34s ours %6.2f s %6d KiB   (unzip: method not supported)\n", n, ot, or }'
  fi
}

echo "median of $runs runs; decode rows: output to a sink (ours) or /dev/null (unzip -p)"
row "big_shrink.zip (1.06 MB)" "$(measure "$driver" decode "$legacy/big_shrink.zip" 1)" \
  "$(measure unzip -p "$legacy/big_shrink.zip")"
row "64x journal shrunk (67.8 MB)" "$(measure "$driver" decode "$work/big64_shrink.zip" 1)" \
  "$(measure unzip -p "$work/big64_shrink.zip")"

# The whole road: velmaret-cli extract against unzip, both writing the file.
cli="$work/build/velmaret-cli"
extract_ours() { rm -rf "$work/o1" && "$cli" extract -d "$work/o1" "$1"; }
extract_unzip() { rm -rf "$work/o2" && unzip -o -q -d "$work/o2" "$1"; }
export -f extract_ours extract_unzip
export cli work
row "extract big_shrink.zip (files)" "$(measure bash -c 'extract_ours "$0"' "$legacy/big_shrink.zip")" \
  "$(measure bash -c 'extract_unzip "$0"' "$legacy/big_shrink.zip")"
row "extract 64x journal (files)" "$(measure bash -c 'extract_ours "$0"' "$work/big64_shrink.zip")" \
  "$(measure bash -c 'extract_unzip "$0"' "$work/big64_shrink.zip")"

reduced=()
for f in "$legacy"/*reduce*.zip "$legacy"/suite_reduce2.jar; do
  case $(basename "$f") in bad_*) continue ;; esac
  reduced+=("$f")
done
for f in "${reduced[@]}"; do
  row "$(basename "$f") x200" "$(measure "$driver" decode "$f" 200)"
done
echo "throughput inside one process:"
"$driver" decode "$legacy/big_shrink.zip" 64 | sed 's/^/  big_shrink.zip: /'
for f in "${reduced[@]}"; do
  "$driver" decode "$f" 200 | sed "s|^|  $(basename "$f"): |"
done
