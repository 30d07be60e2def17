#!/usr/bin/python3
"""Times the native unattended installation of the built-in package against
plain jobs on the same package file: zlib and ISA-L each inflating it and
writing the files in 8 KiB pieces (each piece inflated straight into a buffer
of one piece, the plain way, which the installer's first reader took with
zlib; and zlib again with a 256 KiB output buffer, which spares it a copy of
every piece into its window), and each inflating it to nowhere; and
against extracting the same product tree from a zip (bsdtar) and a tar.gz
(tar). All runs interleaved, so that a slower moment of the machine hits all
alike. Prints the medians, the ratios the installer is held to and its peak
anonymous memory. Then measures what the check of the package's digest adds
to an installation.

usage: bench/run.py [--build build/linux] [--runs 9]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

# The installer's targets, as ratios of medians, and its memory ceiling.
TARGETS = [("installer / ISA-L job", "installer", "ISA-L job", 1.15),
           ("installer / zlib job", "installer", "zlib job", 0.60),
           ("installer / bsdtar zip", "installer", "bsdtar zip", 0.67)]
RSS_LIMIT_KIB = 4 * 1024


def timed(cmd, env=None, sample_memory=False):
    """Wall time of one run, and the peak RssAnon (KiB) seen while it ran."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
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
    ap.add_argument("--runs", type=int, default=9)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    installer = os.path.join(build, "src", "korvel_setup")
    job = os.path.join(build, "bench", "korvel_bench_job")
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

    env = dict(os.environ, KORVEL_SETUP_SANS_FENETRE=target)
    jobs = [
        ("installer", [installer], env, True),
        ("ISA-L job", [job, "isal", package, target], None, False),
        ("zlib job", [job, "zlib", package, target], None, False),
        ("zlib job, 256 KiB", [job, "zlib:256", package, target], None, False),
        ("ISA-L to nowhere", [job, "isal", package], None, False),
        ("zlib to nowhere", [job, "zlib", package], None, False),
        ("bsdtar zip", ["bsdtar", "-xf", zip_path, "-C", target], None, False),
        ("tar gz", ["tar", "-xzf", tgz_path, "-C", target], None, False),
    ]
    runs = {name: [] for name, _, _, _ in jobs}
    peaks = []
    for r in range(a.runs):
        # Interleaved, and in a turning order.
        for name, cmd, job_env, sample in jobs[r % len(jobs):] + jobs[:r % len(jobs)]:
            fresh()
            t, peak = timed(cmd, env=job_env, sample_memory=sample)
            runs[name].append(t)
            if sample:
                peaks.append(peak)
    shutil.rmtree(target, ignore_errors=True)

    med = {k: statistics.median(v) for k, v in runs.items()}
    print("package: %d bytes compressed; %d runs each; load average %s" %
          (os.path.getsize(package), a.runs, " ".join(open("/proc/loadavg").read().split()[:3])))
    print("%-20s %9s %9s %9s" % ("", "median ms", "min ms", "max ms"))
    for k in runs:
        print("%-20s %9.0f %9.0f %9.0f" % (k, med[k] * 1000, min(runs[k]) * 1000, max(runs[k]) * 1000))
    failed = False
    for label, a_name, b_name, limit in TARGETS:
        ratio = med[a_name] / med[b_name]
        ok = ratio <= limit
        failed |= not ok
        print("%-32s %5.2f  (target <= %.2f: %s)" % (label, ratio, limit, "met" if ok else "MISSED"))
    for a_name, b_name in [("installer", "zlib job, 256 KiB"), ("installer", "tar gz"),
                           ("ISA-L job", "zlib job"), ("ISA-L job", "zlib job, 256 KiB")]:
        print("%-32s %5.2f" % ("%s / %s" % (a_name, b_name), med[a_name] / med[b_name]))
    ok = max(peaks) <= RSS_LIMIT_KIB
    failed |= not ok
    print("installer peak RssAnon: %d KiB, median of runs %d KiB (target <= %d KiB: %s)" %
          (max(peaks), statistics.median(peaks), RSS_LIMIT_KIB, "met" if ok else "MISSED"))
    check_cost(build, work, a.runs)
    return 1 if failed else 0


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
    sys.exit(main())
