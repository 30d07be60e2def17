#!/usr/bin/python3
"""The size of KORVEL_Setup.exe: its package, what the exe carries beyond it,
and that overhead by section of the PE file. The files the build includes
byte for byte (the package, pictures, fonts) are read from the build's
generated assembly and shown inside their section.

usage: bench/size.py [--windows build/windows]"""

import argparse
import os
import re
import sys

import pefile

here = os.path.dirname(os.path.abspath(__file__))
OVERHEAD_TARGET = 2_000_000  # bytes beyond the package


def included_files(generated):
    """(label, path) of every file an .incbin of the build's generated
    assembly includes, package first."""
    found = []
    for source in ("embedded_package.S", "embedded_assets.S"):
        path = os.path.join(generated, source)
        if not os.path.exists(path):
            sys.exit("bench/size.py: %s is missing: run scripts/build.sh first" % path)
        text = open(path).read()
        found += [("package", p) for p in re.findall(r'^\s*\.incbin "([^"]+)"', text, re.M)]
        found += [(label.replace("korvel_asset_", ""), p)
                  for label, p in re.findall(r'^KORVEL_ASSET\((\w+), "([^"]+)"\)', text, re.M)]
    return found


def section_name(pe, data, section):
    """The section's name; a long one ("/4") is read from the string table."""
    name = section.Name.rstrip(b"\0").decode(errors="replace")
    if name.startswith("/") and name[1:].isdigit() and pe.FILE_HEADER.PointerToSymbolTable:
        at = (pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols +
              int(name[1:]))
        name = data[at:data.index(b"\0", at)].decode(errors="replace")
    return name


def mb(n):
    return "%.3f" % (n / 1e6)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows", default=os.path.join(here, "..", "build", "windows"))
    a = ap.parse_args()
    exe = os.path.join(a.windows, "src", "KORVEL_Setup.exe")
    if not os.path.exists(exe):
        sys.exit("bench/size.py: %s is missing: run scripts/build.sh first" % exe)
    data = open(exe, "rb").read()
    pe = pefile.PE(data=data, fast_load=True)
    files = [(label, path, os.path.getsize(path))
             for label, path in included_files(os.path.join(a.windows, "generated"))]
    package = next(size for label, _, size in files if label == "package")
    overhead = len(data) - package

    print("| part | bytes | MB |")
    print("|---|---:|---:|")
    print("| KORVEL_Setup.exe | %d | %s |" % (len(data), mb(len(data))))
    print("| package | %d | %s |" % (package, mb(package)))
    print("| exe beyond its package | %d | %s |" % (overhead, mb(overhead)))
    print()
    print("The overhead by part of the file (the package left out of .rdata):")
    print()
    print("| part | bytes | MB |")
    print("|---|---:|---:|")
    rows = [("headers", pe.OPTIONAL_HEADER.SizeOfHeaders)]
    end = pe.OPTIONAL_HEADER.SizeOfHeaders
    for s in pe.sections:
        name = section_name(pe, data, s)
        size = s.SizeOfRawData
        end = max(end, s.PointerToRawData + s.SizeOfRawData)
        if name == ".rdata":
            included = sum(n for _, _, n in files)
            rows.append((".rdata, other read-only data", size - included))
            rows += [(".rdata, %s" % label, n) for label, _, n in files if label != "package"]
        else:
            rows.append((name, size))
    rows.append(("after the sections (symbols, signature)", len(data) - end))
    for name, size in rows:
        print("| %s | %d | %s |" % (name, size, mb(size)))
    print()
    debug = [name for name, _ in rows if name.startswith((".debug", "/"))]
    print("debug sections: %s; symbol table: %s" % (", ".join(debug) or "none",
          "yes" if pe.FILE_HEADER.PointerToSymbolTable else "none"))
    print("| ratio | value | target |")
    print("|---|---:|---:|")
    print("| exe beyond its package | %s MB | <= %s MB |" % (mb(overhead), mb(OVERHEAD_TARGET)))


if __name__ == "__main__":
    main()
