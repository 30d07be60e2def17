#!/usr/bin/python3
"""The window's fonts: the size of KORVEL_Setup.exe, the processor time the
font atlas takes to build (the window's own letters, then with a Cyrillic and
Chinese folder) natively and under Wine, and, with a display, the time from
starting the installer under Wine to its first frame on screen (median of
--runs; --compare EXE times another build of the installer in the same
rounds, interleaved).

usage: bench/window_fonts.py [--runs 5] [--compare OLD.exe]
Run from a shell that sourced scripts/wine-env.sh (Wine prefix, Vulkan
driver), with DISPLAY set for the first-frame times."""

import argparse
import os
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
import harness as h  # noqa: E402
import screen  # noqa: E402


def first_frame(exe, shot_path):
    """Seconds from starting `exe` to its first painted frame on screen."""
    start = time.perf_counter()
    with h.Program(exe, h.WINE).windowed(os.path.dirname(shot_path)) as proc:
        wid = screen.find_window(proc.pid, time.time() + 120)
        if wid is None:
            return None
        while time.perf_counter() - start < 120:
            if screen.painted(screen.screenshot(wid, shot_path)):
                return time.perf_counter() - start
            time.sleep(0.05)
        return None


def main():
    ap = argparse.ArgumentParser()
    root = os.path.join(here, "..", "build")
    ap.add_argument("--linux", default=os.path.join(root, "linux"))
    ap.add_argument("--windows", default=os.path.join(root, "windows"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--compare", help="another KORVEL_Setup.exe to time alongside")
    a = ap.parse_args()
    exe = os.path.join(a.windows, "src", "KORVEL_Setup.exe")
    print("KORVEL_Setup.exe: %d bytes" % os.path.getsize(exe))
    if a.compare:
        print("compared with:    %d bytes (%s)" % (os.path.getsize(a.compare), a.compare))

    print("== font atlas, native")
    subprocess.run([os.path.join(a.linux, "bench", "korvel_font_atlas")], check=True)
    print("== font atlas, Windows build under Wine")
    subprocess.run([h.WINE, os.path.join(a.windows, "bench", "korvel_font_atlas.exe")], check=True,
                   stdin=subprocess.DEVNULL)

    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: first frame not timed")
        return
    programs = {"this build": exe}
    if a.compare:
        programs["compared"] = a.compare
    times = {name: [] for name in programs}
    shot = os.path.join(a.windows, "bench-first-frame.png")
    for _ in range(a.runs):
        for name, program in programs.items():
            t = first_frame(program, shot)
            if t is not None:
                times[name].append(t)
    print("== start to first frame under Wine, median of %d" % a.runs)
    for name, values in times.items():
        if values:
            print("%-11s %.2f s (from %.2f to %.2f)" %
                  (name, statistics.median(values), min(values), max(values)))
        else:
            print("%-11s no frame seen" % name)


if __name__ == "__main__":
    main()
