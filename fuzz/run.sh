#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS, side by side; fails on any finding.
# Seeds: the test archives of tests/data, the shared fixtures and fuzz/seeds/<target>.
# Each target runs in a folder of its own with its own TMPDIR; everything is removed at the end
# except the inputs of findings, which are kept in $VELMARET_FUZZ_ARTIFACTS (default
# DIR/artifacts) and shown in the log.
#
# The limits are set for eight targets sharing two cores: a unit is a timeout only after 120 s
# (a slow but finite input is not a finding), and 2560 MB of memory, or one allocation of that
# size, is an out-of-memory finding.
set -uo pipefail
dir=$(cd "$1" && pwd) || exit 2
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$(cd "$root/../shared/fixtures" 2>/dev/null && pwd)
artifacts=${VELMARET_FUZZ_ARTIFACTS:-$dir/artifacts}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seeds=()
for d in "$root/tests/data" ${fixtures:+"$fixtures/legacy" "$fixtures/real-jars"}; do
  [ -d "$d" ] && seeds+=("$d")
done

pids=()
names=()
for target in "$dir"/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts" "$work/$name/tmp"
  extra=()
  [ -d "$root/fuzz/seeds/$name" ] && extra+=("$root/fuzz/seeds/$name")
  (cd "$work/$name" && TMPDIR="$work/$name/tmp" exec "$target" -max_total_time="$seconds" \
      -timeout=120 -rss_limit_mb=2560 -malloc_limit_mb=2560 \
      -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 \
      "$work/$name/corpus" "${extra[@]}" "${seeds[@]}" >"$work/$name/log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
[ "${#pids[@]}" -gt 0 ] || { echo "fuzz: no targets in $dir"; exit 1; }

status=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  wait "${pids[$i]}"
  code=$?
  # A slow unit is saved too, but it is no finding.
  found=$(find "$work/$name/artifacts" -type f ! -name 'slow-unit-*' | sort)
  if [ "$code" = 0 ] && [ -z "$found" ]; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$')
    echo "fuzz $name: no finding (${runs:-?} runs)"
    continue
  fi
  status=1
  if [ -n "$found" ]; then
    echo "fuzz $name: FINDING (exit $code)"
  else
    # No input to blame: the process was stopped from outside (the machine ran out of memory,
    # say) or could not start.
    echo "fuzz $name: FAILED without a finding (exit $code)"
  fi
  tail -n 60 "$work/$name/log"
  for file in $found; do
    cp "$file" "$artifacts/$name-$(basename "$file")"
    echo "input kept as $artifacts/$name-$(basename "$file") ($(stat -c %s "$file") bytes):"
    head -c 4096 "$file" | base64
  done
done
exit $status
