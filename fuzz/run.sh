#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS, side by side; fails on any finding.
# Seeds: the test archives of tests/data and the shared fixtures.
set -uo pipefail
dir=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures="$root/../shared/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seeds=()
for d in "$root/tests/data" "$fixtures/legacy" "$fixtures/real-jars"; do
  [ -d "$d" ] && seeds+=("$d")
done

pids=()
names=()
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  extra=()
  [ -d "$root/fuzz/seeds/$name" ] && extra+=("$root/fuzz/seeds/$name")
  (cd "$work/$name" && "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 \
      "$work/$name/corpus" "${extra[@]}" "${seeds[@]}" >"$work/$name/log" 2>&1) &
  pids+=($!)
  names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no finding ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/${names[$i]}/log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz ${names[$i]}: FINDING"
    tail -n 60 "$work/${names[$i]}/log"
    status=1
  fi
done
exit $status
