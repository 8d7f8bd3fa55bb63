#!/usr/bin/env bash
# Deflate64 and explode extraction, side by side with 7-Zip and Info-ZIP unzip.
#   bench/deflate64_explode.sh [BUILD_DIR]   (default: build-release, configured as Release)
# Deflate64: a 256 MiB text entry compressed by 7-Zip, extracted to a folder by each tool.
# Explode: the largest imploded fixture, extracted 50 times in a row by each tool.
# Prints the median wall time and peak RSS of RUNS runs (default 5) and our ratio to each tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
runs=${RUNS:-5}
if [ ! -x "$build/velmaret-cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARET_APP=OFF \
    -DVELMARET_TESTS=OFF >/dev/null
  cmake --build "$build" --target velmaret-cli >/dev/null
fi
cli=$build/velmaret-cli
implode=$root/../shared/fixtures/legacy/big_implode.zip
work=$(mktemp -d "${TMPDIR:-/tmp}/velmaret-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 256 MiB of text: 8 MiB of random words, 32 times over (the period is far beyond the window).
python3 - <<'PY'
import random
r = random.Random(7)
words = ("archive entry window the of decoder stream block length distance MIDlet suite jar "
         "table code manifest vendor version profile configuration class resource").split()
lines = []
size = 0
while size < 8 << 20:
    line = " ".join(r.choice(words) for _ in range(r.randint(4, 14))) + "\n"
    lines.append(line)
    size += len(line)
chunk = "".join(lines)[: 8 << 20].encode()
with open("text.txt", "wb") as f:
    for _ in range(32):
        f.write(chunk)
PY
7z a -tzip -mm=Deflate64 d64.zip text.txt >/dev/null
rm text.txt

# median of the samples "seconds kilobytes" in a file: prints "seconds kilobytes"
median() { sort -n "$1" | awk '{ t[NR] = $1; m[NR] = $2 } END { i = int((NR + 1) / 2); print t[i], m[i] }'; }

# measure NAME COMMAND...: runs COMMAND $runs times in a clean out/ folder
measure() {
  local name=$1
  shift
  : >"samples.$name"
  for ((i = 0; i < runs; i++)); do
    rm -rf out && mkdir out
    /usr/bin/time -f "%e %M" -o sample "$@" >/dev/null 2>&1
    cat sample >>"samples.$name"
  done
  read -r seconds kb < <(median "samples.$name")
  printf '%-28s %8.2f s %8d KiB\n' "$name" "$seconds" "$kb"
  echo "$seconds" >"time.$name"
}
ratio() { awk -v a="$(cat "time.$1")" -v b="$(cat "time.$2")" 'BEGIN { printf "  %s / %s: %.2f\n", ARGV[1], ARGV[2], a / b }' "$1" "$2"; }

echo "deflate64, 256 MiB text entry ($(stat -c %s d64.zip) bytes compressed), median of $runs"
measure velmaret "$cli" extract -d out d64.zip
measure 7z 7z x -y -oout d64.zip
measure unzip unzip -o -q d64.zip -d out
ratio velmaret 7z
ratio velmaret unzip

loop=50
echo "explode, $(basename "$implode") ($(stat -c %s "$implode") bytes) x $loop, median of $runs"
measure velmaret-explode bash -c "for i in \$(seq $loop); do '$cli' extract -d out '$implode' >/dev/null; done"
measure unzip-explode bash -c "for i in \$(seq $loop); do unzip -o -q '$implode' -d out; done"
ratio velmaret-explode unzip-explode
