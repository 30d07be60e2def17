#!/usr/bin/python3
"""KORVEL_Setup.exe against the simplest well-known peer: NSIS installers of
the same product folder (Debian's nsis), made at benchmark time with solid
zlib and with solid LZMA compression (amd64-unicode, silent), installed
silently under Wine (/S /D=...) interleaved with the unattended
installation of KORVEL_Setup.exe, in a Wine prefix of the benchmark's own.
Every installation is checked to have written every file of the product.
Prints sizes, median times, their ratios and the targets: installation time
at most 0.45 times and exe size at most 1.00 times NSIS's solid zlib.

The times are wall times: run it on a quiet machine (uptime). NSIS's LZMA
installer takes about two minutes to make.

usage: bench/nsis.py [--runs 5] [--build build/windows] [--product DIR]
Without --product, the folder the build packed: KORVEL_PRODUCT_DIR, or the
native build's stand-in product."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(HERE, "tests", "e2e"))
import harness as h  # noqa: E402

TIME_TARGET = 0.45  # KORVEL / NSIS solid zlib, installation time
SIZE_TARGET = 1.00  # KORVEL / NSIS solid zlib, exe size

SCRIPT = """Unicode true
Target amd64-unicode
SetCompressor /SOLID {compressor}
RequestExecutionLevel user
SilentInstall silent
Name "KORVEL"
OutFile "{out}"
InstallDir "C:\\KORVEL"
Section
  SetOutPath "$INSTDIR"
  File /r "{product}/*"
SectionEnd
"""


def tree(root):
    """Number of files under `root` and the sum of their sizes."""
    files = size = 0
    for folder, _, names in os.walk(root):
        for name in names:
            files += 1
            size += os.path.getsize(os.path.join(folder, name))
    return files, size


def make_nsis(product, compressor, work):
    """An NSIS installer of `product`; returns its path and the seconds
    makensis took."""
    out = os.path.join(work, "nsis-%s.exe" % compressor)
    script = os.path.join(work, "nsis-%s.nsi" % compressor)
    with open(script, "w") as f:
        f.write(SCRIPT.format(compressor=compressor, out=out, product=product))
    start = time.perf_counter()
    r = subprocess.run(["makensis", "-V2", script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit("makensis failed for %s:\n%s" % (compressor, r.stdout.decode(errors="replace")))
    return out, time.perf_counter() - start


def install_once(name, program, args, env_extra, target, expected):
    """Seconds one installation into `target` took, checked to have written
    the product's files."""
    shutil.rmtree(target, ignore_errors=True)
    start = time.perf_counter()
    r = program.run(env_extra=env_extra, args=args)
    elapsed = time.perf_counter() - start
    got = tree(target)
    if r.returncode != 0 or got != expected:
        sys.exit("%s: installation failed (status %d; %d files, %d bytes where the product has"
                 " %d files, %d bytes) %s" % (name, r.returncode, got[0], got[1], expected[0],
                                              expected[1], r.stdout.decode(errors="replace")))
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", default=os.path.join(HERE, "build", "windows"))
    ap.add_argument("--product")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    exe = os.path.join(build, "src", "KORVEL_Setup.exe")
    product = (a.product or h.cmake_cache_value(build, "KORVEL_PRODUCT_DIR")
               or os.path.join(HERE, "build", "linux", "sample-product"))
    for path in (exe, product):
        if not os.path.exists(path):
            sys.exit("bench/nsis.py: %s is missing: run scripts/build.sh first" % path)
    if shutil.which("makensis") is None:
        sys.exit("bench/nsis.py: makensis is missing: run scripts/setup.sh (package nsis)")
    product = os.path.abspath(product)
    expected = tree(product)

    work = tempfile.mkdtemp(prefix="nsis-bench-", dir=os.path.join(HERE, "build"))
    try:
        made = {c: make_nsis(product, c, work) for c in ("zlib", "lzma")}
        with h.WinePrefix(os.path.join(HERE, "build", "wineprefix-bench")) as prefix:
            target = os.path.join(work, "target")
            jobs = [("KORVEL_Setup.exe", prefix.program(exe), (), {h.UNATTENDED: h.windows_path(target)})]
            for c, label in (("zlib", "NSIS solid zlib"), ("lzma", "NSIS solid LZMA")):
                jobs.append((label, prefix.program(made[c][0]),
                             ("/S", "/D=" + h.windows_path(target)), None))
            for name, program, args, env in jobs:  # warm-up: Wine, the page cache
                install_once(name, program, args, env, target, expected)
            times = {name: [] for name, *_ in jobs}
            for r in range(a.runs):
                order = jobs[r % len(jobs):] + jobs[:r % len(jobs)]
                for name, program, args, env in order:
                    times[name].append(install_once(name, program, args, env, target, expected))
            sizes = {name: os.path.getsize(program.path) for name, program, *_ in jobs}
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("product: %s, %d files, %d bytes" % (product, expected[0], expected[1]))
    print("%d rounds under Wine, interleaved; load average %s"
          % (a.runs, " ".join(open("/proc/loadavg").read().split()[:3])))
    print("makensis: solid zlib %.0f s, solid LZMA %.0f s" % (made["zlib"][1], made["lzma"][1]))
    print()
    print("| installer | bytes | median ms | min ms | max ms |")
    print("|---|---:|---:|---:|---:|")
    for name, *_ in jobs:
        t = times[name]
        print("| %s | %d | %.0f | %.0f | %.0f |" % (name, sizes[name], statistics.median(t) * 1000,
                                                   min(t) * 1000, max(t) * 1000))
    korvel_t = statistics.median(times["KORVEL_Setup.exe"])
    print()
    print("| ratio | value | target |")
    print("|---|---:|---:|")
    for label in ("NSIS solid zlib", "NSIS solid LZMA"):
        zlib = label == "NSIS solid zlib"
        print("| time, KORVEL / %s | %.2f | %s |" % (
            label, korvel_t / statistics.median(times[label]), "<= %.2f" % TIME_TARGET if zlib else ""))
        print("| size, KORVEL / %s | %.3f | %s |" % (
            label, sizes["KORVEL_Setup.exe"] / sizes[label], "<= %.2f" % SIZE_TARGET if zlib else ""))


if __name__ == "__main__":
    main()
