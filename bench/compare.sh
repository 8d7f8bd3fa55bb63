#!/usr/bin/env bash
# velmaret-cli extract side by side with unzip and bsdtar: a 100,000-entry JAR whose manifest is
# first and one whose manifest is last (the manifest alone is extracted), and one big entry stored
# and deflated (extracted to a file). Prints the median wall time and peak RSS of each tool and
# the ratio of ours to theirs. The archives are made in a temporary folder outside the checkout.
#   bench/compare.sh [BUILD_DIR] [RUNS]   (default: build, 5 runs; BENCH_MB sets the big entry's
#                                          size, default 512)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
size_mb=${BENCH_MB:-512}
cli=$build/velmaret-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
for tool in unzip bsdtar python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$size_mb" <<'PY'
import sys, zipfile
work, size_mb = sys.argv[1], int(sys.argv[2])
manifest = b"Manifest-Version: 1.0\r\nMIDlet-Name: Big\r\nMIDlet-Vendor: Bench\r\n\r\n"
for name, first in (("first", True), ("last", False)):
    with zipfile.ZipFile("%s/%s.jar" % (work, name), "w", zipfile.ZIP_DEFLATED) as z:
        if first: z.writestr("META-INF/MANIFEST.MF", manifest)
        for i in range(100000):
            z.writestr("com/example/p%03d/C%06d.class" % (i // 100, i), b"\xca\xfe\xba\xbe" + bytes(40))
        if not first: z.writestr("META-INF/MANIFEST.MF", manifest)
# Text that compresses like source code: numbered lines of words.
words = b"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split()
chunk = b"".join(b"%d %s %s %s\n" % (i, words[i % 12], words[i * 7 % 12], words[i * 5 % 12])
                 for i in range(40000))
for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
    with zipfile.ZipFile("%s/%s.zip" % (work, name), "w", method, compresslevel=6) as z:
        with z.open("big.txt", "w", force_zip64=True) as f:
            left = size_mb * 1024 * 1024
            while left > 0:
                piece = chunk[:left]
                f.write(piece)
                left -= len(piece)
PY

# One timed run: prints "seconds kilobytes". The output folder is emptied first.
timed() {
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  cat "$work/time"
}

# Median of the runs' times and of their peak RSS values: "seconds kilobytes".
median() {
  local times=() rss=()
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(timed "$@")
    times+=("$t")
    rss+=("$m")
  done
  echo "$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")" \
    "$(printf '%s\n' "${rss[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"
}

echo "runs: $runs; big entry: $size_mb MiB"
printf '%-34s %14s %14s %14s %9s %9s\n' case velmaret-cli unzip bsdtar "vs unzip" "vs bsdtar"
row() {
  local label=$1 archive=$2 spec=$3
  local ours theirs bsd
  if [ -n "$spec" ]; then
    ours=$(median "$cli" extract -d "$work/out" "$archive" "$spec")
    theirs=$(median unzip -o -q "$archive" "$spec" -d "$work/out")
    bsd=$(median bsdtar -xf "$archive" -C "$work/out" "$spec")
  else
    ours=$(median "$cli" extract -d "$work/out" "$archive")
    theirs=$(median unzip -o -q "$archive" -d "$work/out")
    bsd=$(median bsdtar -xf "$archive" -C "$work/out")
  fi
  read -r ot om <<<"$ours"
  read -r ut um <<<"$theirs"
  read -r bt bm <<<"$bsd"
  printf '%-34s %6.3fs %5dM %6.3fs %5dM %6.3fs %5dM %8.2fx %8.2fx\n' "$label" \
    "$ot" $((om / 1024)) "$ut" $((um / 1024)) "$bt" $((bm / 1024)) \
    "$(awk -v a="$ot" -v b="$ut" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
    "$(awk -v a="$ot" -v b="$bt" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
row "100,000 entries, manifest first" "$work/first.jar" META-INF/MANIFEST.MF
row "100,000 entries, manifest last" "$work/last.jar" META-INF/MANIFEST.MF
row "$size_mb MiB stored" "$work/stored.zip" ""
row "$size_mb MiB deflated" "$work/deflated.zip" ""
