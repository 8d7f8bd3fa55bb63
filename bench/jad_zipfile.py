#!/usr/bin/env python3
"""Writes a Java Application Descriptor beside every JAR below the folders given, in one process
with Python's zipfile: what `velmaret-cli jad DIR` does, for bench/batch.sh to compare with.

Each descriptor gets the JAR's size and file name, then the manifest's main attributes by the
same rules: lines end at LF (CR dropped), a Ctrl-Z ends the text, continuation lines are joined,
per-entry sections and the manifest's own MIDlet-Jar-Size and MIDlet-Jar-URL are left out. It is
written to a temporary file beside the JAR and renamed over the .jad.
"""
import os
import sys
import zipfile


def jars_below(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        found.extend(os.path.join(root, f) for f in files if f.lower().endswith(".jar"))
    return sorted(found, key=os.fsencode)


def manifest_of(path):
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            if info.filename.upper() == "META-INF/MANIFEST.MF":
                return z.read(info)
    raise OSError("no manifest in " + path)


def descriptor_lines(manifest):
    text = manifest.split(b"\x1a", 1)[0].replace(b"\r", b"")
    lines = text.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    joined = []
    for line in lines:
        if line.startswith(b" ") and joined and joined[-1] != b"":
            joined[-1] += line[1:]
        else:
            joined.append(line)
    kept, i = [], 0
    while i < len(joined):
        line = joined[i]
        if line == b"" and i + 1 < len(joined) and joined[i + 1].startswith(b"Name:"):
            kept.append(b"")
            i += 1
            while i < len(joined) and joined[i] != b"":
                i += 1
            i += 1
            continue
        if not (line.startswith(b"MIDlet-Jar-Size:") or line.startswith(b"MIDlet-Jar-URL:")):
            kept.append(line)
        i += 1
    return kept


def write_jad(jar):
    stem = os.path.basename(jar).rsplit(".", 1)[0]
    jad = os.path.join(os.path.dirname(jar), stem + ".jad")
    head = b"MIDlet-Jar-Size: %d\r\nMIDlet-Jar-URL: %s\r\n" % (
        os.path.getsize(jar) & 0xFFFFFFFF, os.fsencode(os.path.basename(jar)))
    body = b"".join(line + b"\r\n" for line in descriptor_lines(manifest_of(jar)))
    temp = jad + ".tmp"
    with open(temp, "wb") as f:
        f.write(head + body)
    os.replace(temp, jad)
    return jad


def main():
    for folder in sys.argv[1:]:
        for jar in jars_below(folder):
            print(write_jad(jar))


main()
