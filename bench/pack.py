#!/usr/bin/python3
"""Packing time and package size: the packer (libdeflate, level 12) against
zlib at level 9 with a 32 KiB window and the default strategy, the settings of
the former packer, on the same records. The records are taken from the
packer's own package, inflated; zlib compresses them in this process (its C
code; Python only calls it once). Rounds are interleaved; medians of --runs.

usage: bench/pack.py [--runs 3] [--product DIR] [--packer korvel_pack]
                     [--old-packer OTHER_korvel_pack]
Without --product the stand-in product of the native build is packed.
--old-packer times another build of the packer in the same rounds."""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def run_packer(packer, product, package):
    """Wall and processor seconds of one packing, and the package's size."""
    if os.path.exists(package):
        os.remove(package)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([packer, product, package], check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, os.path.getsize(package)


def run_zlib(records):
    start, cpu_start = time.perf_counter(), time.process_time()
    z = zlib.compressobj(9, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    size = len(z.compress(records)) + len(z.flush())
    return time.perf_counter() - start, time.process_time() - cpu_start, size


def main():
    build = os.path.join(here, "..", "build", "linux")
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--product", default=os.path.join(build, "sample-product"))
    ap.add_argument("--packer", default=os.path.join(build, "tools", "korvel_pack"))
    ap.add_argument("--old-packer")
    a = ap.parse_args()
    for path in (a.product, a.packer):
        if not os.path.exists(path):
            sys.exit("bench/pack.py: %s is missing: run scripts/build.sh first" % path)

    with tempfile.TemporaryDirectory(prefix="korvel-pack-bench-") as work:
        package = os.path.join(work, "korvel.pkg")
        jobs = [("packer (libdeflate 12)", lambda: run_packer(a.packer, a.product, package))]
        if a.old_packer:
            other = os.path.join(work, "other.pkg")
            jobs.append(("other packer", lambda: run_packer(a.old_packer, a.product, other)))
        run_packer(a.packer, a.product, package)
        with open(package, "rb") as f:
            records = zlib.decompressobj(-15).decompress(f.read())
        jobs.append(("zlib 9 (former packer)", lambda: run_zlib(records)))

        results = {name: [] for name, _ in jobs}
        for _ in range(a.runs):
            for name, job in jobs:
                results[name].append(job())

    print("records: %d bytes; %d rounds; load average %.2f"
          % (len(records), a.runs, os.getloadavg()[0]))
    print("| packing | bytes | median wall s | median processor s |")
    print("|---|---:|---:|---:|")
    for name, _ in jobs:
        r = results[name]
        print("| %s | %d | %.1f | %.1f |" % (name, r[0][2], statistics.median(x[0] for x in r),
                                            statistics.median(x[1] for x in r)))
    new, old = results[jobs[0][0]][0][2], results["zlib 9 (former packer)"][0][2]
    print("package: %.4f of zlib 9's size (%d bytes smaller)" % (new / old, old - new))


if __name__ == "__main__":
    main()
