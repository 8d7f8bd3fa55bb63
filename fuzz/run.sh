#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS, side by side; fails on any finding.
# Seeds: made by fuzz/make_seeds.py from the shared fixtures (legacy, real-jars, peers and
# realjars2; the .uu and .base64 peers decoded), each target given the inputs that fit it, into a
# folder outside the repository; then fuzz/seeds/<target> and fuzz/regressions/<target>.
# Each target runs in a folder of its own with its own TMPDIR; everything is removed at the end
# except the inputs of findings, which are kept in $VELMARET_FUZZ_ARTIFACTS (default
# DIR/artifacts) and shown in the log. A finding, once mended, is kept in the project as
# fuzz/regressions/<target>/<name>, which the normal test run replays.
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

folders=()
[ -d "$root/tests/data" ] && folders+=("$root/tests/data")
for d in legacy real-jars peers realjars2; do
  [ -n "$fixtures" ] && [ -d "$fixtures/$d" ] && folders+=("$fixtures/$d")
done
if [ "${#folders[@]}" -gt 0 ]; then
  python3 "$root/fuzz/make_seeds.py" "$work/seeds" "${folders[@]}" || exit 2
fi

pids=()
names=()
for target in "$dir"/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts" "$work/$name/tmp"
  extra=()
  for d in "$work/seeds/$name" "$root/fuzz/seeds/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$d" ] && extra+=("$d")
  done
  (cd "$work/$name" && TMPDIR="$work/$name/tmp" exec "$target" -max_total_time="$seconds" \
      -timeout=120 -rss_limit_mb=2560 -malloc_limit_mb=2560 \
      -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 \
      "$work/$name/corpus" "${extra[@]}" >"$work/$name/log" 2>&1) &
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
    echo "input kept as $artifacts/$name-$(basename "$file") ($(stat -c %s "$file") bytes);" \
      "once mended, keep it as fuzz/regressions/$name/$(basename "$file"):"
    head -c 4096 "$file" | base64
  done
done
exit $status
