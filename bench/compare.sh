#!/usr/bin/env bash
# velmaret-cli extract side by side with unzip and bsdtar, on archives generated outside the
# repository: a 100,000-entry JAR with the manifest first and one with it last (only the manifest
# is extracted), all 100,000 entries of the first, and one entry of text, stored and deflated.
# For the deflated entry, zlib's raw inflate of the same data is the floor, once writing the same
# file and once to nowhere. Then velmaret-cli test against unzip -tq and 7-Zip's t on the
# 100,000-entry JAR, the two text archives and 4,240 small shrunk entries (the entries of the
# real suites of the shared fixtures, 8 times over): each checks every entry without writing
# files. Prints the median wall time and peak RSS of each, each time and RSS relative to
# velmaret-cli's, and the ratios the speed goals are about.
#
#   bench/compare.sh [RUNS] [MIB]      (default: 5 runs, 512 MiB entries)
#
# Environment: VELMARET_CLI (default: a Release build made in build-bench), VELMARET_BASELINE
# (another velmaret-cli, say a build of an earlier commit, measured beside it as "before"),
# BENCH_TMP (where the archives go, default $TMPDIR or /tmp), BENCH_OUT (where files are
# extracted: default /dev/shm when it has room, so writing costs what a page-cache write costs and
# no disk is measured), VELMARET_FIXTURES (default: ../shared/fixtures).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
mib=${2:-512}

for tool in unzip bsdtar python3 cc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 2; }
done
sevenz=$(command -v 7zz || command -v 7z || true)
[ -n "$sevenz" ] || { echo "compare.sh: 7zz (or 7z) is missing" >&2; exit 2; }
fixtures=${VELMARET_FIXTURES:-$root/../shared/fixtures}
suites=("$fixtures"/real-jars/*/*.jar)
[ -f "${suites[0]}" ] || { echo "compare.sh: no JARs in $fixtures/real-jars" >&2; exit 2; }
# The shrunk archive is written by the unshrink driver of the bench build.
bash "$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
  -DVELMARET_APP=OFF -DVELMARET_TESTS=OFF -DVELMARET_BENCH=ON >/dev/null
cli=${VELMARET_CLI:-$root/build-bench/velmaret-cli}
baseline=${VELMARET_BASELINE:-}

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/velmaret-bench-XXXXXX")
out_root=${BENCH_OUT:-}
if [ -z "$out_root" ]; then
  out_root=$work
  if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 {print $4}')" -gt $((3 * mib * 1024)) ]; then
    out_root=/dev/shm
  fi
fi
out=$(mktemp -d "$out_root/velmaret-bench-out-XXXXXX")
trap 'rm -rf "$work" "$out"' EXIT

echo "generating archives in $work (entries of $mib MiB) ..."
python3 - "$work" "$mib" <<'PY'
import random, sys, zipfile, zlib
work, mib = sys.argv[1], int(sys.argv[2])
manifest = (b"Manifest-Version: 1.0\r\nMIDlet-Name: Big\r\nMIDlet-Vendor: Bench\r\n"
            b"MIDlet-1: Big, /icon.png, com.example.Big\r\nMicroEdition-Profile: MIDP-2.0\r\n\r\n")
for name, first in (("first", True), ("last", False)):
    with zipfile.ZipFile("%s/manifest-%s.jar" % (work, name), "w", zipfile.ZIP_DEFLATED) as z:
        if first:
            z.writestr("META-INF/MANIFEST.MF", manifest)
        for i in range(100000 - 1):
            z.writestr("com/example/p%03d/C%06d.class" % (i % 1000, i),
                       b"\xca\xfe\xba\xbe" + bytes(40) + str(i).encode())
        if not first:
            z.writestr("META-INF/MANIFEST.MF", manifest)

# Text: lines of words drawn from a vocabulary. A 4 MiB block, varied each time it is written,
# so the data compresses as text does (about 3:1) and never repeats within deflate's window.
rng = random.Random(7)
vocabulary = [bytes(rng.choice(b"etaoinshrdlucmfwypvbgkjqxz") for _ in range(rng.randint(1, 9)))
              for _ in range(3000)]
lines = []
size = 0
while size < 4 << 20:
    line = b" ".join(rng.choice(vocabulary) for _ in range(rng.randint(6, 14))) + b".\n"
    lines.append(line)
    size += len(line)
block = b"".join(lines)[: 4 << 20]
with open("%s/text" % work, "wb") as f:
    for i in range(mib // 4):
        f.write(block[i:] + block[:i])
for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
    with zipfile.ZipFile("%s/%s.zip" % (work, name), "w", method, compresslevel=6) as z:
        z.write("%s/text" % work, "text.txt")
# The raw deflate data of the deflated entry, for the zlib floor.
with zipfile.ZipFile("%s/deflated.zip" % work) as z:
    info = z.getinfo("text.txt")
with open("%s/deflated.zip" % work, "rb") as f:
    f.seek(info.header_offset + 26)
    n, m = int.from_bytes(f.read(2), "little"), int.from_bytes(f.read(2), "little")
    f.seek(info.header_offset + 30 + n + m)
    with open("%s/raw.deflate" % work, "wb") as g:
        left = info.compress_size
        while left:
            piece = f.read(min(left, 1 << 20))
            g.write(piece)
            left -= len(piece)
PY
rm -f "$work/text"

# The entries of the real suites, shrunk, 8 times over.
mkdir "$work/entries"
for jar in "${suites[@]}"; do
  unzip -qq -o -d "$work/entries/$(basename "$jar" .jar)" "$jar" 2>/dev/null || true
done
(cd "$work/entries" && find . -type f -size -1000k -print0 | LC_ALL=C sort -z |
  xargs -0 "$root/build-bench/bench/byte_coded_bench" shrink-many "$work/shrunk-small.zip" 8 \
    >/dev/null)
rm -rf "$work/entries"

# zlib's raw inflate of a file with large buffers, to nowhere or written to OUTPUT with one write
# per 256 KiB (what an extractor cannot avoid): the floors for the deflated case.
cat >"$work/inflate.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>
int main(int argc, char** argv) {
  static unsigned char in[1 << 18], out[1 << 18];
  FILE* f = fopen(argv[1], "rb");
  FILE* o = argc > 2 ? fopen(argv[2], "wb") : NULL;
  z_stream zs = {0};
  int status = Z_OK;
  unsigned long long total = 0;
  if (!f || (argc > 2 && !o) || inflateInit2(&zs, -15) != Z_OK) return 1;
  if (o) setvbuf(o, NULL, _IONBF, 0);
  while (status != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      zs.avail_in = (unsigned)fread(in, 1, sizeof in, f);
      zs.next_in = in;
      if (zs.avail_in == 0) return 1;
    }
    zs.next_out = out;
    zs.avail_out = sizeof out;
    status = inflate(&zs, Z_NO_FLUSH);
    if (status < 0) return 1;
    total += sizeof out - zs.avail_out;
    if (o && fwrite(out, 1, sizeof out - zs.avail_out, o) != sizeof out - zs.avail_out) return 1;
  }
  inflateEnd(&zs);
  fclose(f);
  if (o && fclose(o) != 0) return 1;
  return total == 0;
}
C
cc -O2 -o "$work/zlib-inflate" "$work/inflate.c" -lz

# One run: the output folder emptied first (not timed); prints "seconds kilobytes". What a
# command prints goes beside the output folder, where writing costs what the extracted files'
# writing costs (test prints a line per entry, unzip -tq one line). Wall time is
# taken around the run in nanoseconds (the millisecond cases need more than time's 10 ms steps);
# the peak RSS is /usr/bin/time -v's.
timed() {
  rm -rf "$out/x"
  mkdir "$out/x"
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$work/time" "$@" >"$out/stdout" 2>"$work/stderr"; then
    echo "compare.sh: failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")"
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The tools of one case take turns, run by run, so a change in the machine's load between runs
# falls on all of them alike.
declare -A wall rss
# compare CASE TOOL "COMMAND..." [TOOL "COMMAND..."]...  (commands are word-split; the first is
# velmaret-cli's, which the baseline, when given, runs too)
compare() {
  local case=$1
  shift
  if [ -n "$baseline" ]; then
    local first=$2
    set -- "$@" before "$baseline${first#"$cli"}"
  fi
  declare -A times sizes
  local i j a b
  for ((i = 0; i < runs; i++)); do
    for ((j = 1; j <= $#; j += 2)); do
      local tool=${!j} k=$((j + 1))
      # shellcheck disable=SC2086
      read -r a b < <(timed ${!k}) || true
      [ -n "${b:-}" ] || exit 1
      times[$tool]+="$a "
      sizes[$tool]+="$b "
    done
  done
  for ((j = 1; j <= $#; j += 2)); do
    local tool=${!j}
    wall[$case/$tool]=$(printf '%s\n' ${times[$tool]} | median)
    rss[$case/$tool]=$(printf '%s\n' ${sizes[$tool]} | median)
  done
}

report() {
  local case=$1
  shift
  local base_t=${wall[$case/velmaret]} base_m=${rss[$case/velmaret]} tool
  [ -z "$baseline" ] || set -- "$1" before "${@:2}"
  for tool in "$@"; do
    local key=$case/$tool
    awk -v c="$case" -v tool="$tool" -v t="${wall[$key]}" -v m="${rss[$key]}" \
      -v bt="$base_t" -v bm="$base_m" 'BEGIN {
        printf "%-20s %-14s %12.1f %11.1f %10.2f %10.2f\n", c, tool, t / 1000, m / 1024,
               t / bt, m / bm }'
  done
}

a=$work
echo "measuring, $runs runs each (output under $out_root) ..."
for where in first last; do
  jar=$a/manifest-$where.jar
  compare "manifest-$where" \
    velmaret "$cli extract -d $out/x $jar MANIFEST.MF" \
    unzip "unzip -o -q $jar META-INF/MANIFEST.MF -d $out/x" \
    bsdtar "bsdtar -xf $jar -C $out/x META-INF/MANIFEST.MF"
done
compare extract-all \
  velmaret "$cli extract -d $out/x $a/manifest-first.jar" \
  unzip "unzip -o -q $a/manifest-first.jar -d $out/x" \
  bsdtar "bsdtar -xf $a/manifest-first.jar -C $out/x"
compare stored \
  velmaret "$cli extract -d $out/x $a/stored.zip" \
  unzip "unzip -o -q $a/stored.zip -d $out/x" \
  bsdtar "bsdtar -xf $a/stored.zip -C $out/x"
compare deflated \
  velmaret "$cli extract -d $out/x $a/deflated.zip" \
  unzip "unzip -o -q $a/deflated.zip -d $out/x" \
  bsdtar "bsdtar -xf $a/deflated.zip -C $out/x" \
  zlib-to-file "$work/zlib-inflate $a/raw.deflate $out/x/text.txt" \
  zlib-alone "$work/zlib-inflate $a/raw.deflate"
for name in manifest-first stored deflated shrunk-small; do
  archive=$a/$name.zip
  [ -f "$archive" ] || archive=$a/$name.jar
  compare "test-$name" \
    velmaret "$cli test $archive" \
    unzip "unzip -tq $archive" \
    7z "$sevenz t $archive"
done
echo
echo "velmaret-cli extract vs unzip $(unzip -v | head -1 | awk '{print $2}') and $(bsdtar --version | head -1);"
echo "velmaret-cli test vs unzip -tq and $("$sevenz" | grep -m1 7-Zip | cut -d: -f1)"
echo "100,000-entry JARs: $(du -k "$a/manifest-first.jar" | cut -f1) KiB; text entry: $mib MiB," \
  "deflated to $(($(stat -c %s "$a/raw.deflate") / 1048576)) MiB; shrunk-small:" \
  "$(unzip -Z1 "$a/shrunk-small.zip" | wc -l) entries, $(du -k "$a/shrunk-small.zip" | cut -f1) KiB;" \
  "median of $runs runs"
echo
printf "%-20s %-14s %12s %11s %10s %10s\n" case tool "wall ms" "RSS MiB" "time/ours" "RSS/ours"
report manifest-first velmaret unzip bsdtar
report manifest-last velmaret unzip bsdtar
report extract-all velmaret unzip bsdtar
report stored velmaret unzip bsdtar
report deflated velmaret unzip bsdtar zlib-to-file zlib-alone
report test-manifest-first velmaret unzip 7z
report test-stored velmaret unzip 7z
report test-deflated velmaret unzip 7z
report test-shrunk-small velmaret unzip 7z
echo
awk -v s="${wall[stored/velmaret]}" -v d="${wall[deflated/velmaret]}" \
  -v zf="${wall[deflated/zlib-to-file]}" -v z="${wall[deflated/zlib-alone]}" -v mib="$mib" 'BEGIN {
    printf "velmaret throughput: stored %.0f MiB/s, deflated %.0f MiB/s", mib / (s / 1e6), mib / (d / 1e6)
    printf " (zlib writing the file %.0f MiB/s, zlib alone %.0f MiB/s)\n", mib / (zf / 1e6), mib / (z / 1e6)
    printf "deflated: velmaret / zlib writing the file = %.2f, velmaret / zlib alone = %.2f\n", d / zf, d / z }'
echo
ratio() { awk -v a="${wall[$1]}" -v b="${wall[$2]}" -v g="$3" -v n="$4" \
  'BEGIN { printf "%-44s %5.2f  (goal <= %s)\n", n, a / b, g }'; }
echo "goals (time over the other tool's):"
ratio deflated/velmaret deflated/bsdtar 0.6 "extract, deflated entry / bsdtar"
ratio test-deflated/velmaret test-deflated/unzip 0.3 "test, deflated entry / unzip -tq"
ratio extract-all/velmaret extract-all/bsdtar 0.65 "extract, 100,000 small entries / bsdtar"
ratio test-shrunk-small/velmaret test-shrunk-small/7z 0.8 "test, small shrunk entries / 7z t"
if [ -n "$baseline" ]; then
  echo "before (VELMARET_BASELINE) on the same cases:"
  ratio deflated/before deflated/bsdtar 0.6 "extract, deflated entry / bsdtar"
  ratio test-deflated/before test-deflated/unzip 0.3 "test, deflated entry / unzip -tq"
  ratio extract-all/before extract-all/bsdtar 0.65 "extract, 100,000 small entries / bsdtar"
  ratio test-shrunk-small/before test-shrunk-small/7z 0.8 "test, small shrunk entries / 7z t"
fi
