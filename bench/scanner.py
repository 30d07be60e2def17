#!/usr/bin/python3
"""The unattended installation of the built-in package under a model of an
on-access virus scanner, natively and under Wine for the Windows exe.

On Windows a scanner such as Microsoft Defender reads a file that was
written when its handle is closed, and CloseHandle waits for it. Published
measurements put such a close at 1 to 10 ms after writing, against well
under 0.1 ms for the write itself: Mercurial's Windows measurements (an
update of 136,357 files took 535 s closing in place and 133 s closing on
background threads), and rustup, which moved its closes to a thread pool
after one documentation component took 2 min 42 s to install with Defender
on. The model (bench/scanner_model.c, preloaded) makes the close of a file
that was written cost a fixed time plus a time per MiB written to it: by
default 3 ms + 4 ms/MiB, about 1.6 s for the package's 420 files.

Prints, from runs interleaved over several rounds: the installation without
the model; with the model and the installer's pool of closing threads; with
the model and each file closed in place (the same installer built with
KORVEL_CLOSE_IN_PLACE, into build/linux-close-in-place and
build/windows-close-in-place on first use); and the share of the model's
total cost that stays visible, (with - without) / (sum of the model's costs),
for each. Goal: at most one third with the pool. The times are wall times,
for a quiet machine; the model is a model, no scanner runs.

usage: bench/scanner.py [--runs 5] [--fixed-ms 3] [--per-mib-ms 4] [--native | --wine]
"""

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
import product as p  # noqa: E402

GOAL = 1.0 / 3.0
MIB = 1024 * 1024


def build_in_place(build, windows):
    """The same installer closing each file where it was written, carrying
    the same package."""
    other = os.path.join(HERE, "build", ("windows" if windows else "linux") + "-close-in-place")
    package = (h.cmake_cache_value(build, "KORVEL_PACKAGE_FILE")
               or h.cmake_cache_value(build, "KORVEL_BUILT_PACKAGE"))
    args = ["cmake", "-S", HERE, "-B", other, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
            "-DKORVEL_CLOSE_IN_PLACE=ON", "-DKORVEL_TESTS=OFF", "-DKORVEL_PACKAGE_FILE=" + package]
    if windows:
        args.append("-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(HERE, "cmake", "mingw-w64.cmake"))
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    target = "KORVEL_Setup" if windows else "korvel_setup"
    subprocess.run(["cmake", "--build", other, "--target", target], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(other, "src", target + (".exe" if windows else ""))


def build_model(work):
    library = os.path.join(work, "scanner_model.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-Wall", "-o", library,
                    os.path.join(HERE, "bench", "scanner_model.c"), "-ldl"], check=True)
    return library


def install_once(program, target, model):
    """Wall seconds of one installation into an empty `target`, and the
    model's journal: (closes it slowed, microseconds it slept)."""
    shutil.rmtree(target, ignore_errors=True)
    journal = target + ".journal"
    if os.path.exists(journal):
        os.remove(journal)
    env = {p.UNATTENDED: program.os_path(target)}
    if model:
        env.update(model, KORVEL_ANTIVIRUS_JOURNAL=journal)
    start = time.perf_counter()
    r = program.run(env_extra=env)
    elapsed = time.perf_counter() - start
    out = r.stdout.decode("utf-8", "replace")
    if r.returncode != 0 or out != p.summary(p.SAMPLE_FILES, 0):
        sys.exit("installation failed: %s: %s" % (program.path, out))
    closes, slept = 0, 0
    if model:
        with open(journal) as f:
            for line in f:
                closes += 1
                slept += int(line.split()[1])
    return elapsed, closes, slept


def measure(title, pool, in_place, model, runs, work):
    """Runs the four installations interleaved, in a turning order, and
    prints their medians and the visible shares."""
    jobs = [("without the model", pool, None),
            ("model, pool", pool, model),
            ("model, closing in place", in_place, model),
            ("closing in place, without the model", in_place, None)]
    times = {name: [] for name, _, _ in jobs}
    costs = set()
    target = os.path.join(work, "target")
    install_once(pool, target, None)  # warm-up
    for r in range(runs):
        for name, program, with_model in jobs[r % len(jobs):] + jobs[:r % len(jobs)]:
            elapsed, closes, slept = install_once(program, target, with_model)
            times[name].append(elapsed)
            if with_model:
                if closes != p.SAMPLE_FILES:
                    sys.exit("%s: the model slowed %d closes, not %d" % (name, closes, p.SAMPLE_FILES))
                costs.add(slept)
    shutil.rmtree(target, ignore_errors=True)
    cost = max(costs) / 1e6
    med = {k: statistics.median(v) for k, v in times.items()}
    print("%s, %d runs each; load average %s" %
          (title, runs, " ".join(open("/proc/loadavg").read().split()[:3])))
    print("  %-38s %9s %9s %9s" % ("", "median ms", "min ms", "max ms"))
    for name, _, _ in jobs:
        t = times[name]
        print("  %-38s %9.0f %9.0f %9.0f" % (name, med[name] * 1000, min(t) * 1000, max(t) * 1000))
    print("  the model's costs for the %d closes: %.0f ms" % (p.SAMPLE_FILES, cost * 1000))
    pool_share = (med["model, pool"] - med["without the model"]) / cost
    in_place_share = (med["model, closing in place"] - med["without the model"]) / cost
    ok = pool_share <= GOAL
    print("  visible share, pool:             %5.2f  (goal <= %.2f: %s)" %
          (pool_share, GOAL, "met" if ok else "MISSED"))
    print("  visible share, closing in place: %5.2f" % in_place_share)
    return ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--fixed-ms", type=float, default=3.0, help="the model's cost of every close")
    ap.add_argument("--per-mib-ms", type=float, default=4.0,
                    help="the model's cost per MiB written to the file")
    only = ap.add_mutually_exclusive_group()
    only.add_argument("--native", action="store_true", help="only the native installer")
    only.add_argument("--wine", action="store_true", help="only the Windows exe under Wine")
    a = ap.parse_args()
    linux = os.path.join(HERE, "build", "linux")
    windows = os.path.join(HERE, "build", "windows")

    package = h.cmake_cache_value(linux, "KORVEL_BUILT_PACKAGE")
    sizes = [len(v) for v in h.package_files(package).values()]
    expected = sum(a.fixed_ms + a.per_mib_ms * s / MIB for s in sizes)
    print("model: %.1f ms + %.1f ms/MiB a close; for the package's %d files %.0f ms" %
          (a.fixed_ms, a.per_mib_ms, len(sizes), expected))

    work = tempfile.mkdtemp(prefix="scanner-bench-", dir=os.path.join(HERE, "build"))
    ok = True
    try:
        model = {"LD_PRELOAD": build_model(work),
                 "KORVEL_ANTIVIRUS_FIXE_US": str(int(a.fixed_ms * 1000)),
                 "KORVEL_ANTIVIRUS_PAR_MIO_US": str(int(a.per_mib_ms * 1000))}
        if not a.wine:
            pool = h.Program(os.path.join(linux, "src", "korvel_setup"))
            in_place = h.Program(build_in_place(linux, False))
            ok &= measure("native installer", pool, in_place, model, a.runs, work)
        if not a.native:
            in_place_exe = build_in_place(windows, True)
            with h.WinePrefix(os.path.join(HERE, "build", "wineprefix-bench")) as prefix:
                pool = prefix.program(os.path.join(windows, "src", "KORVEL_Setup.exe"))
                in_place = prefix.program(in_place_exe)
                ok &= measure("Windows exe under Wine", pool, in_place, model, a.runs, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
