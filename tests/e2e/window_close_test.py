"""Closing the window in the middle of an installation, under Wine and Xvfb,
with a disk made slow (slow_writes.c, preloaded into Wine: each large write
waits 20 ms) so that vantorel.exe, the package's first and largest file,
takes seconds to write. "Installer", then the close box's Alt+F4 while
vantorel.exe is half written: the window goes at once, the process lives
until vantorel.exe is complete, the installation stops there (no later file
is begun), every file written is the package's whole file, and the process
ends with status 0 and nothing on either stream."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
import accessibility  # noqa: E402
import screen  # noqa: E402

FIELD = "Dossier d'installation"


def size_of(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return None


def shown(wid):
    return wid in screen.xdotool("search", "--onlyvisible", "--name",
                                 "^" + re.escape(p.TITLE) + "$").split()


def main():
    a = h.arguments("program", "runner", "work", "artifacts", "reader",
                    package="the package file the installer carries")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    work = h.fresh_dir(os.path.join(a.work, "window_close"))
    shim, output = h.slow_disk(work)
    if not c.check(shim is not None, "the slow disk is built", output):
        return c.finish()
    contents = h.package_files(a.package)
    whole = len(contents[p.PROGRAM_FILE])
    prog = h.Program(a.program, a.runner)
    reader = accessibility.Reader(prog.other(a.reader))
    folder = os.path.join(work, "KORVEL")
    program_file = os.path.join(folder, p.PROGRAM_FILE)
    out_path, err_path = os.path.join(work, "stdout"), os.path.join(work, "stderr")

    samples = []  # (process alive, window shown, size of vantorel.exe), after the close
    with open(out_path, "wb") as out, open(err_path, "wb") as err, \
            prog.windowed(work, env_extra={"LD_PRELOAD": shim}, stdout=out, stderr=err) as proc:
        wid = screen.find_window(str(proc.pid), time.time() + 400)
        if not c.check(wid is not None, "the window opens"):
            return c.finish()
        screen.wait_painted(wid, os.path.join(work, "first.png"))
        _, button = reader.find("button", "Installer", 120)
        c.check(button is not None and reader.set(FIELD, prog.os_path(folder))
                and reader.do("button", "Installer"), "the installation is started")
        c.check(h.wait_for_file(program_file, 240, 0.02), "vantorel.exe is being written")
        screen.close_box(wid)
        at_close = size_of(program_file)
        c.check(at_close is not None and at_close < whole,
                "the close falls in the middle of vantorel.exe",
                "%r of %d bytes" % (at_close, whole))
        end = time.time() + 240
        while time.time() < end:
            alive = proc.poll() is None
            samples.append((alive, alive and shown(wid), size_of(program_file)))
            if not alive:
                break
            time.sleep(0.05)
        status = h.wait_exit(proc, 60)

    c.check(any(alive and not visible and size is not None and size < whole
                for alive, visible, size in samples),
            "the window is gone while vantorel.exe is still being written")
    c.check(samples and not samples[-1][0] and all(size == whole for alive, _, size in samples
                                                   if not alive),
            "the process lives until vantorel.exe is complete",
            "last samples %r" % samples[-3:])
    c.check(status == 0, "status 0", repr(status))
    c.check(h.read(out_path) == b"" and h.read(err_path) == b"", "nothing on either stream",
            repr(h.read(out_path) + h.read(err_path)))
    written = h.files_below(folder)
    c.check(written == [p.PROGRAM_FILE], "the installation stopped at the end of vantorel.exe: "
            "no later file begun", repr(written[:5]))
    c.check(h.cut_files(folder, contents) == [], "no file is left cut: each is the package's "
            "whole file", repr(h.cut_files(folder, contents)))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
