#!/usr/bin/python3
"""Writes the fuzz target's seed corpus: small record streams (first byte even:
compressed by the target) and ready raw DEFLATE packages (first byte odd)."""

import os
import struct
import sys
import zlib


def rec_dir(name):
    n = name.encode()
    return bytes([1]) + struct.pack("<H", len(n)) + n


def rec_file(name, data, kind=0):
    n = name.encode()
    return bytes([kind]) + struct.pack("<H", len(n)) + n + struct.pack("<Q", len(data)) + data


def raw_deflate(b):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(b) + c.flush()


SEEDS = {
    "product": rec_file("vantorel.exe", b"MZ" + b"\0" * 30) + rec_file("LISEZMOI.txt", b"Bonjour")
    + rec_dir("profils") + rec_dir("symboles") + rec_file("symboles/Porte.sym", b"porte")
    + rec_file("ressources/aide/index.html", b"<html></html>"),
    "empty": b"",
    "kind7": rec_file("sept", b"7", kind=7),
    "short_after_kind": bytes([0]),
    "short_in_size": rec_file("a", b"xyz")[:8],
    "contents_short": rec_file("symboles/a.sym", b"z" * 100)[:-60],
    "traversal": rec_file("a\\..\\..\\x", b"x") + rec_file("../y", b"y"),
    "colon": rec_file("C:/x", b"x"),
    "not_utf8": bytes([0]) + struct.pack("<H", 2) + b"\xff\xfe" + struct.pack("<Q", 0),
    "empty_name": rec_dir(""),
    "file_then_dir_same": rec_file("d", b"1") + rec_dir("d/e"),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, stream in SEEDS.items():
        with open(os.path.join(out, name + ".records"), "wb") as f:
            f.write(b"\0" + stream)
        with open(os.path.join(out, name + ".deflate"), "wb") as f:
            f.write(b"\1" + raw_deflate(stream))


if __name__ == "__main__":
    main()
