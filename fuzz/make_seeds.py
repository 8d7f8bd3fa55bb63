#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets from archive folders.

    fuzz/make_seeds.py OUT FOLDER...

Every file below the folders of at most 1 MiB is an input (uuencoded .uu and base64 .base64
files decoded first; the .md, .tsv and .txt notes left out). OUT/<target>/ then holds, for each
target, the inputs that fit it:

- fuzz_extract: the files as they are, but the .jad descriptors;
- fuzz_check_suite: the files as they are, the descriptors too;
- fuzz_detection, fuzz_create_jad: the files behind a first byte of 0 (their option byte);
- fuzz_unshrink, fuzz_unreduce, fuzz_explode, fuzz_deflate64: the compressed data of every
  entry of the ZIP archives among them that uses the target's method, behind the header the
  target reads (options and the declared size, see fuzz/*_host.h).

Nothing is written outside OUT; each input is named after its content's hash.
"""
import base64
import binascii
import hashlib
import io
import os
import struct
import sys
import zipfile

NOTES = (".md", ".tsv", ".txt")
DESCRIPTORS = (".jad",)
# Inputs above libFuzzer's default largest input (1 MiB) would only slow every run down.
MAX_INPUT = 1 << 20
# Largest declared size the decoder targets' headers can hold (20 bits).
MAX_SIZE = 0xFFFFF


def decoded(path, data):
    if path.endswith(".base64"):
        return base64.b64decode(b"".join(data.split()))
    if path.endswith(".uu"):
        out = bytearray()
        lines = data.split(b"\n")
        begin = next((i for i, line in enumerate(lines) if line.startswith(b"begin ")), len(lines))
        for line in lines[begin + 1 :]:
            line = line.rstrip(b"\r")
            if line.strip() == b"end":
                break
            if not line:
                continue
            count = (line[0] - 32) & 63
            try:
                out += binascii.a2b_uu(line)
            except binascii.Error:
                out += binascii.a2b_uu(line[: 1 + (count + 2) // 3 * 4])
        return bytes(out)
    return data


def inputs(folders):
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(NOTES):
                    continue
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    yield path, decoded(path, f.read())


def entries(data):
    """(method, flags, uncompressed size, compressed data) of each entry of a ZIP archive."""
    try:
        archive = zipfile.ZipFile(io.BytesIO(data))
        infos = archive.infolist()
    except Exception:
        return
    for info in infos:
        at = info.header_offset
        if at + 30 > len(data) or data[at : at + 4] != b"PK\x03\x04":
            continue
        name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
        start = at + 30 + name_length + extra_length
        compressed = data[start : start + info.compress_size]
        yield info.compress_type, info.flag_bits, info.file_size, compressed


def main():
    out, folders = sys.argv[1], sys.argv[2:]
    written = {}

    def put(target, content):
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        name = hashlib.sha1(content).hexdigest()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
        written[target] = written.get(target, 0) + 1

    for path, data in inputs(folders):
        if len(data) > MAX_INPUT:
            continue
        put("fuzz_check_suite", data)
        if path.endswith(DESCRIPTORS):
            continue
        put("fuzz_extract", data)
        put("fuzz_detection", b"\0" + data)
        put("fuzz_create_jad", b"\0" + data)
        for method, flags, size, compressed in entries(data):
            if size > MAX_SIZE or not compressed:
                continue
            size_bytes = bytes([size & 0xFF, size >> 8 & 0xFF, size >> 16 & 0x0F])
            if method == 1:
                put("fuzz_unshrink", b"\0" + size_bytes + compressed)
            elif 2 <= method <= 5:
                put("fuzz_unreduce", bytes([method - 2]) + size_bytes + compressed)
            elif method in (6, 9):
                target = "fuzz_explode" if method == 6 else "fuzz_deflate64"
                put(target, bytes([flags & 7]) + size_bytes + b"\0" + compressed)
    for target in sorted(written):
        print("seeds %s: %d" % (target, written[target]))


if __name__ == "__main__":
    main()
