#!/usr/bin/python3
"""Figures to watch for the Windows executable under Wine, in a Wine prefix
of the benchmark's own: the unattended installation of the built-in package
by KORVEL_Setup.exe against the same exe built with the zlib reader
(KORVEL_INFLATER=zlib, built into build/windows-zlib on first use), runs
interleaved; the time from starting the windowed exe to its first painted
frame, under the running X display or an Xvfb of its own; and where that
time goes, from the installer's build that notes each step of its window's
start (bench/start_marks.cpp), each step timed from the process's creation.
Prints medians; there is no target.

usage: bench/wine.py [--runs 5] [--build build/windows]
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
import screen  # noqa: E402


def build_zlib_exe(windows_build):
    """The same exe with the zlib reader, carrying the same package."""
    zlib_build = os.path.join(HERE, "build", "windows-zlib")
    package = (h.cmake_cache_value(windows_build, "KORVEL_PACKAGE_FILE")
               or h.cmake_cache_value(windows_build, "KORVEL_BUILT_PACKAGE"))
    subprocess.run(["cmake", "-S", HERE, "-B", zlib_build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(HERE, "cmake", "mingw-w64.cmake"),
                    "-DKORVEL_INFLATER=zlib", "-DKORVEL_TESTS=OFF", "-DKORVEL_PACKAGE_FILE=" + package],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", zlib_build, "--target", "KORVEL_Setup"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(zlib_build, "src", "KORVEL_Setup.exe")


def install_once(program, target):
    shutil.rmtree(target, ignore_errors=True)
    start = time.perf_counter()
    r = program.run(env_extra={h.UNATTENDED: h.windows_path(target)})
    elapsed = time.perf_counter() - start
    if r.returncode != 0:
        sys.exit("installation failed: %s %s" % (program.path, r.stdout.decode(errors="replace")))
    return elapsed


def first_frame_once(program, work, limit=60):
    """Seconds from starting the windowed exe to its first painted frame."""
    shot_path = os.path.join(work, "frame.png")
    start = time.perf_counter()
    with program.windowed(work) as proc:
        wid = screen.find_window(proc.pid, time.time() + limit)
        if wid is None:
            sys.exit("no window within %d s" % limit)
        while not screen.painted(screen.screenshot(wid, shot_path)):
            if time.perf_counter() - start > limit:
                sys.exit("no painted frame within %d s" % limit)
        return time.perf_counter() - start


# The steps bench/start_marks.cpp notes, in the order they come.
STEPS = [
    ("window_mode", "window mode entered (main)"),
    ("window_made", "native window made, hidden"),
    ("font_atlas_built", "GUI context, font atlas built"),
    ("device_made", "Direct3D 12 device, queue, swap chain"),
    ("shaders_compiled", "shaders compiled (d3dcompiler_47)"),
    ("pipeline_made", "root signature and pipeline"),
    ("font_texture_made", "font atlas uploaded as a texture"),
    ("frame_presented", "first frame presented"),
    ("window_shown", "window shown (second frame drawn)"),
]


def start_steps_once(program, work, limit=120):
    """Milliseconds from the process's creation to each step of the window's
    start, and from the start of the process by Wine ("created") to it."""
    marks = os.path.join(work, "marks.txt")
    if os.path.exists(marks):
        os.remove(marks)
    shot_path = os.path.join(work, "steps.png")
    started = time.time()
    with program.windowed(work, env_extra={"KORVEL_BENCH_MARKS": h.windows_path(marks)}) as proc:
        wid = screen.find_window(proc.pid, time.time() + limit)
        if wid is None:
            sys.exit("no window within %d s" % limit)
        while not screen.painted(screen.screenshot(wid, shot_path)):
            if time.time() - started > limit:
                sys.exit("no painted frame within %d s" % limit)
        painted = time.time()
        while "window_shown" not in h.read(marks).decode():
            if time.time() - started > limit:
                sys.exit("the window was never shown")
            time.sleep(0.05)
    steps = {}
    for line in h.read(marks).decode().split("\r\n"):
        if line:
            name, value = line.split()
            steps[name] = int(value)
    created = steps.pop("created") / 1e6
    times = {name: us / 1000.0 for name, us in steps.items()}
    times["created"] = (created - started) * 1000.0
    times["painted"] = (painted - created) * 1000.0
    return times


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", default=os.path.join(HERE, "build", "windows"))
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    isal_exe = os.path.join(build, "src", "KORVEL_Setup.exe")
    marks_exe = os.path.join(build, "bench", "korvel_start_marks.exe")
    zlib_exe = build_zlib_exe(build)

    # The software Vulkan driver that Direct3D 12 needs under Wine, as
    # scripts/wine-env.sh sets it.
    mesa = os.path.join(HERE, "build", "deps", "mesa")
    os.environ["VK_ICD_FILENAMES"] = os.path.join(mesa, "icd.json")
    lib = os.path.join(mesa, "usr", "lib", "x86_64-linux-gnu")
    os.environ["LD_LIBRARY_PATH"] = lib + (":" + os.environ["LD_LIBRARY_PATH"]
                                           if os.environ.get("LD_LIBRARY_PATH") else "")
    xvfb = None
    if not os.environ.get("DISPLAY"):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()

    work = tempfile.mkdtemp(prefix="wine-bench-", dir=os.path.join(HERE, "build"))
    try:
        with h.WinePrefix(os.path.join(HERE, "build", "wineprefix-bench")) as prefix:
            exes = [("ISA-L exe", prefix.program(isal_exe)), ("zlib exe", prefix.program(zlib_exe))]
            times = {name: [] for name, _ in exes}
            install_once(exes[0][1], os.path.join(work, "warm-up"))
            for r in range(a.runs):
                for name, program in (exes if r % 2 == 0 else exes[::-1]):
                    times[name].append(install_once(program, os.path.join(work, "target")))
            frames = [first_frame_once(exes[0][1], work) for _ in range(a.runs)]
            steps = [start_steps_once(prefix.program(marks_exe), work) for _ in range(a.runs)]
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if xvfb:
            xvfb.kill()
            xvfb.wait()

    print("Windows exe under Wine, %d runs each; load average %s" %
          (a.runs, " ".join(open("/proc/loadavg").read().split()[:3])))
    for name, _ in exes:
        t = times[name]
        print("unattended installation, %-9s median %6.0f ms (min %.0f, max %.0f)" %
              (name, statistics.median(t) * 1000, min(t) * 1000, max(t) * 1000))
    print("ISA-L exe / zlib exe: %.2f" %
          (statistics.median(times["ISA-L exe"]) / statistics.median(times["zlib exe"])))
    print("start to first painted frame: median %.0f ms (min %.0f, max %.0f)" %
          (statistics.median(frames) * 1000, min(frames) * 1000, max(frames) * 1000))
    print("the window's start, from the process's creation (medians of %d runs):" % a.runs)
    print("  %-42s %8s %8s" % ("step", "at ms", "step ms"))
    print("  %-42s %8.0f" % ("(Wine creates the process, from its start)",
                            statistics.median(t["created"] for t in steps)))
    before = 0.0
    for name, what in STEPS + [("painted", "first frame seen on screen")]:
        at = statistics.median(t[name] for t in steps)
        print("  %-42s %8.0f %8.0f" % (what, at, at - before))
        before = at


if __name__ == "__main__":
    main()
