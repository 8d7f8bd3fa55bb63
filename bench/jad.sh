#!/usr/bin/env bash
# velmaret-cli jad against unzip -p on big JARs: 100,000 entries with the manifest first and
# again last, and a JAR whose manifest is 100 MB. Prints the median wall time and the peak RSS
# of each, and of velmaret-cli extract taking out the same manifest (the reader's share), and the
# ratio of each of ours to unzip -p on the same JAR (the goal for jad: at most 0.5). The times are
# taken around each command alone, the commands taking turns; the peak RSS comes from one more
# run under /usr/bin/time.
#   bench/jad.sh [BUILD_DIR] [RUNS]     (default: a Release build made in build-bench, 21 runs)
#
# Environment: BENCH_TMP (where the JARs and descriptors go, default /dev/shm when it has room,
# else $TMPDIR or /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
runs=${2:-21}
if [ -z "$build" ]; then
  build=$root/build-bench
  bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DVELMARET_APP=OFF \
    -DVELMARET_TESTS=OFF >/dev/null
fi
cli=$build/velmaret-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
command -v unzip >/dev/null || { echo "unzip is missing" >&2; exit 2; }

# The JARs and the descriptors go to /dev/shm when it has room (BENCH_TMP chooses another
# place), so that writing a descriptor costs what a page-cache write costs and no disk is
# measured: unzip -p writes to /dev/null.
place=${BENCH_TMP:-}
if [ -z "$place" ]; then
  place=${TMPDIR:-/tmp}
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 {print $4}')" -gt $((400 * 1024)) ]; then
    place=/dev/shm
  fi
fi
work=$(mktemp -d "$place/velmaret-jad-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
manifest = (b"Manifest-Version: 1.0\r\nMIDlet-Name: Big\r\nMIDlet-Vendor: Bench\r\n"
            b"MIDlet-1: Big, /icon.png, com.example.Big\r\nMicroEdition-Profile: MIDP-2.0\r\n\r\n")
def entries(z):
    for i in range(100000):
        z.writestr("com/example/p%03d/C%06d.class" % (i % 1000, i), b"\xca\xfe\xba\xbe" + bytes(40))
for name, first in (("first", True), ("last", False)):
    with zipfile.ZipFile("%s/%s.jar" % (work, name), "w", zipfile.ZIP_DEFLATED) as z:
        if first: z.writestr("META-INF/MANIFEST.MF", manifest)
        entries(z)
        if not first: z.writestr("META-INF/MANIFEST.MF", manifest)
# A 100 MB manifest of ordinary attribute lines.
line = b"X-Bench-Attribute-%08d: " + b"v" * 60 + b"\r\n"
with zipfile.ZipFile("%s/bigmanifest.jar" % work, "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("META-INF/MANIFEST.MF", "w", force_zip64=True) as f:
        chunk = b"".join(line % i for i in range(10000))
        for _ in range(100 * 1024 * 1024 // len(chunk) + 1):
            f.write(chunk)
PY

# shellcheck source=bench/timed.sh
source "$root/bench/timed.sh"

# One run's wall time in seconds, taken around the command alone: at these lengths the start of
# /usr/bin/time would be a good part of every figure.
wall() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  end=${EPOCHREALTIME/[.,]/}
  echo "$((end - start))e-6"
}

# The peak RSS of one more run under /usr/bin/time.
peak() {
  local mr
  read -r _ mr < <(timed "$@")
  echo "$mr"
}

# median TIMES...: the middle one of the times given.
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

# ratio LABEL OURS THEIRS: one line with OURS / THEIRS.
ratio() { awk -v l="$1" -v a="$2" -v b="$3" 'BEGIN { printf "  %-42s %8.2f\n", l, a / b }'; }

echo "runs: $runs; $(ls -l "$work"/*.jar | awk '{printf "%s %d bytes; ", $NF, $5}' | sed "s|$work/||g")"
printf '%-44s %10s %13s\n' "" "median" "peak RSS"
for jar in first last bigmanifest; do
  j=$work/$jar.jar
  # The three commands take turns, run by run, so that a change in the machine's load falls on
  # all of them alike. extract is the reader's share of the jad time: the same extraction
  # without the descriptor.
  jads=() unzips=() extracts=()
  for ((i = 0; i < runs; i++)); do
    jads+=("$(wall "$cli" jad "$j")")
    unzips+=("$(wall unzip -p "$j" META-INF/MANIFEST.MF)")
    rm -rf "$work/out"
    extracts+=("$(wall "$cli" extract -d "$work/out" "$j" MANIFEST.MF)")
  done
  jad=$(median "${jads[@]}")
  unzip=$(median "${unzips[@]}")
  extract=$(median "${extracts[@]}")
  printf '%-44s %8.3f s %10d KB\n' "velmaret-cli jad $jar.jar" "$jad" "$(peak "$cli" jad "$j")"
  printf '%-44s %8.3f s %10d KB\n' "unzip -p $jar.jar META-INF/MANIFEST.MF" "$unzip" \
    "$(peak unzip -p "$j" META-INF/MANIFEST.MF)"
  rm -rf "$work/out"
  printf '%-44s %8.3f s %10d KB\n' "velmaret-cli extract $jar.jar MANIFEST.MF" "$extract" \
    "$(peak "$cli" extract -d "$work/out" "$j" MANIFEST.MF)"
  ratio "jad / unzip -p" "$jad" "$unzip"
  ratio "extract / unzip -p" "$extract" "$unzip"
done
