"""Windowed mode without a display: the window cannot be created, so the
program says why on standard error, after "Error: ", and ends with status 1."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402


def main():
    a = h.arguments("program", "runner", "work")
    c = h.Checks()
    work = h.fresh_dir(os.path.join(a.work, "window-no-display"))
    r = h.Program(a.program, a.runner).run(cwd=work, unset=("DISPLAY", "WAYLAND_DISPLAY", p.UNATTENDED), timeout=120)
    c.check(r.returncode == 1, "status 1", str(r.returncode))
    lines = r.stderr.decode("utf-8", "replace").splitlines(keepends=True)
    c.check(len(lines) == 1 and lines[0].startswith("Error: ") and lines[0].endswith("\n")
            and len(lines[0].strip()) > len("Error:"),
            "one \"Error: \" line with a description on standard error", repr(r.stderr))
    c.check(r.stdout == b"", "nothing on standard output", repr(r.stdout))
    c.check(os.listdir(work) == [], "nothing written in the current folder", str(os.listdir(work)))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
