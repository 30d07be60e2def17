#!/usr/bin/python3
"""Times the native unattended installation of the built-in package against
a plain zlib inflate of the same package to nowhere, and against extracting
the same product tree from a zip (bsdtar) and a tar.gz (tar). Prints medians,
ratios and the installer's peak anonymous memory. Then measures what the
check of the package's digest adds to an installation.

usage: bench/run.py [--build build/linux] [--runs 7]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time


def timed(cmd, env=None, cwd=None, sample_memory=False):
    """Wall time of one run, and the peak RssAnon (KiB) seen while it ran."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak = [0]

    def watch():
        path = "/proc/%d/status" % p.pid
        while p.poll() is None:
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith("RssAnon:"):
                            peak[0] = max(peak[0], int(line.split()[1]))
            except OSError:
                return
            time.sleep(0.0005)

    t = threading.Thread(target=watch) if sample_memory else None
    if t:
        t.start()
    _, err = p.communicate()
    elapsed = time.perf_counter() - start
    if t:
        t.join()
    if p.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), err.decode(errors="replace")))
    return elapsed, peak[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build", "linux"))
    ap.add_argument("--runs", type=int, default=7)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    installer = os.path.join(build, "src", "korvel_setup")
    inflater = os.path.join(build, "bench", "korvel_inflate_null")
    package = os.path.join(build, "assets", "korvel.pkg")
    product = os.path.join(build, "sample-product")
    work = os.path.join(build, "bench-work")
    os.makedirs(work, exist_ok=True)

    zip_path = os.path.join(work, "product.zip")
    tgz_path = os.path.join(work, "product.tar.gz")
    if not os.path.exists(zip_path):
        subprocess.run(["bsdtar", "--format", "zip", "-cf", zip_path, "-C", product, "."], check=True)
    if not os.path.exists(tgz_path):
        subprocess.run(["tar", "-czf", tgz_path, "-C", product, "."], check=True)

    target = os.path.join(work, "target")

    def fresh():
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)

    runs = {"installer": [], "inflate only": [], "bsdtar zip": [], "tar gz": []}
    peaks = []
    for _ in range(a.runs):
        # Interleaved, so that a slower moment of the machine hits all alike.
        fresh()
        env = dict(os.environ, KORVEL_SETUP_SANS_FENETRE=target)
        t, peak = timed([installer], env=env, sample_memory=True)
        runs["installer"].append(t)
        peaks.append(peak)
        runs["inflate only"].append(timed([inflater, package])[0])
        fresh()
        runs["bsdtar zip"].append(timed(["bsdtar", "-xf", zip_path, "-C", target])[0])
        fresh()
        runs["tar gz"].append(timed(["tar", "-xzf", tgz_path, "-C", target])[0])
    shutil.rmtree(target, ignore_errors=True)

    med = {k: statistics.median(v) for k, v in runs.items()}
    print("package: %d bytes compressed, product %s" % (os.path.getsize(package), product))
    print("%-14s %10s %10s" % ("", "median s", "vs inflate"))
    for k in runs:
        print("%-14s %10.3f %10.2f" % (k, med[k], med[k] / med["inflate only"]))
    print("installer vs bsdtar zip: %.2f, vs tar gz: %.2f" %
          (med["installer"] / med["bsdtar zip"], med["installer"] / med["tar gz"]))
    print("installer peak RssAnon: %d KiB (median of runs %d KiB); largest file 71476224 bytes" %
          (max(peaks), statistics.median(peaks)))
    check_cost(build, work, a.runs)


def check_cost(build, work, runs):
    """What the check of the package's digest adds to an installation
    (bench/install_cost.cpp), in processor time, which other work on the
    machine disturbs less than wall-clock time. The first check in a process
    also maps the package's pages, which an installation without the check
    maps while inflating."""
    tool = os.path.join(build, "bench", "korvel_install_cost")
    target = os.path.join(work, "target")
    cpu = {"checked": [], "unchecked": []}
    first, mapped = [], []
    for _ in range(runs):
        for mode in ("checked", "unchecked"):
            shutil.rmtree(target, ignore_errors=True)
            out = subprocess.run([tool, mode, target], check=True, stdout=subprocess.PIPE).stdout.split()
            cpu[mode].append(float(out[1]))
        out = subprocess.run([tool, "check"], check=True, stdout=subprocess.PIPE).stdout.split()
        first.append(float(out[1]))
        mapped.append(float(out[3]))
    shutil.rmtree(target, ignore_errors=True)
    checked = statistics.median(cpu["checked"])
    unchecked = statistics.median(cpu["unchecked"])
    print("digest check, processor time (medians of %d runs):" % runs)
    print("  check alone: %.1f ms when it maps the package, %.1f ms once mapped (%.1f %% of an installation)"
          % (statistics.median(first), statistics.median(mapped), 100 * statistics.median(mapped) / checked))
    print("  installation: %.0f ms checked, %.0f ms unchecked (difference %+.1f %%)"
          % (checked, unchecked, 100 * (checked - unchecked) / unchecked))


if __name__ == "__main__":
    main()
