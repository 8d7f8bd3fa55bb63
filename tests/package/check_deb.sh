#!/usr/bin/env bash
# Checks a built Debian package: tests/package/check_deb.sh PACKAGE.deb. Its files are those of
# expected-files.txt (plus the descriptor's MIME type where the system's database lacks it),
# its programs are stripped and run, its documents match its version, and lintian and
# appstreamcli find no error in it. Prints what it finds; exits 1 at the first fault.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb.sh: $*" >&2; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
dpkg-deb -x "$deb" "$work/root"
root=$work/root

# The file list. Every file lies under /usr; the MIME definition comes with the package only
# where the build machine's shared-mime-info has none.
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
jad_type=text/vnd.sun.j2me.app-descriptor
if grep -qx usr/share/mime/packages/velmaret.xml "$work/files"; then
  grep -q "type=\"$jad_type\"" "$root/usr/share/mime/packages/velmaret.xml" ||
    fail "the package's MIME definition lacks $jad_type"
else
  grep -q "type=\"$jad_type\"" /usr/share/mime/packages/freedesktop.org.xml ||
    fail "neither the package nor the system defines $jad_type"
fi
grep -vx usr/share/mime/packages/velmaret.xml "$work/files" >"$work/listed" || true
LC_ALL=C sort "$here/expected-files.txt" >"$work/expected"
diff -u "$work/expected" "$work/listed" || fail "the package's files are not the expected ones"
if (cd "$root" && find . -mindepth 1 -type d -empty | grep -q .); then
  fail "the package holds empty folders"
fi

# The programs: stripped (no symbol table, debug information or compiler notes), and they run.
for program in velmaret velmaret-cli; do
  sections=$(readelf -S --wide "$root/usr/bin/$program")
  for section in .symtab .debug_info .comment; do
    if grep -qF " $section " <<<"$sections"; then fail "$program keeps its $section section"; fi
  done
  out=$("$root/usr/bin/$program" --version)
  [ "$(head -n 1 <<<"$out")" = "$program $upstream" ] || fail "$program --version says: $out"
done

# The documents agree with the package's version, and the dependencies were read from the
# programs.
changelog=$(gzip -dc "$root/usr/share/doc/velmaret/changelog.Debian.gz" | head -n 1)
[[ $changelog == "velmaret ($version) "* ]] || fail "changelog.Debian.gz begins with: $changelog"
metainfo=$root/usr/share/metainfo/io.github.velmaret.Velmaret.metainfo.xml
grep -q "<release version=\"$upstream\"" "$metainfo" || fail "the metainfo has no release $upstream"
holder=$(sed -n 's/^Copyright (c) //p' "$here/../../LICENSE")
grep -qx "Copyright: $holder" "$root/usr/share/doc/velmaret/copyright" ||
  fail "the copyright file does not name $holder"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libqt6widgets6* && $depends == *libmicrohttpd12* ]] ||
  fail "Depends: $depends"
for field in "Section: devel" "Package: velmaret"; do
  dpkg-deb -f "$deb" | grep -qx "$field" || fail "the control file lacks '$field'"
done
desktop=$root/usr/share/applications/velmaret.desktop
grep -q "^MimeType=.*$jad_type;" "$desktop" || fail "the menu entry does not offer $jad_type"

# The checkers. desktop-file-validate and appstreamcli fail on any error; lintian prints its
# warnings and fails on errors.
desktop-file-validate "$desktop"
appstreamcli validate-tree --no-net "$root"
lintian_out=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then fail "lintian found errors"; fi
echo "check_deb.sh: $(basename "$deb") has its $(wc -l <"$work/files") files, stripped, and passes"
