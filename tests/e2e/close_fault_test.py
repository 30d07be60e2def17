"""A file whose close fails fails the installation as a file that cannot be
written does: one line, "Impossible d'écrire <file> : <the system's
reason>", status 1, and no summary, even when every other file was written.
Where several fail, the line names the first in the package's order, also
when its close fails after the others'. Run on a test build of the
unattended mode whose closes fail on demand (tests/fault_builds/close_fault.cpp:
KORVEL_TEST_FERMETURE names the files, the first of them failing last)."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402

# The failure the test build gives: EIO natively (Linux's code 5), and
# ERROR_IO_DEVICE (1117) on Windows, whose text comes from the system.
POSIX_REASON = os.strerror(5) + " (os error 5)"
WINDOWS_CODE = 1117

# (what, files whose close fails, the file the line names), names in the
# package's order: LISEZMOI.txt is its second file, version.json its last.
CASES = [
    ("two files, the first failing last",
     ["LISEZMOI.txt", "symboles/vegetation_standard_058.vsb"], "LISEZMOI.txt"),
    ("the last file alone", ["version.json"], "version.json"),
]


def main():
    a = h.arguments("program", "runner", "work", package="the package the build made")
    c = h.Checks()
    prog = h.Program(a.program, a.runner)
    contents = h.package_files(a.package)
    for what, failing, named in CASES:
        target = h.fresh_dir(os.path.join(a.work, "close_fault"))
        r = prog.run(env_extra={p.UNATTENDED: prog.os_path(target),
                                "KORVEL_TEST_FERMETURE": "|".join(n.rsplit("/", 1)[-1]
                                                                 for n in failing)})
        out = r.stdout.decode("utf-8", "replace")
        shown = prog.os_path(os.path.join(target, *named.split("/")))
        start = p.FILE_NOT_WRITTEN.format(shown, "")
        if prog.windows:
            line_ok = out.startswith(start) and out.endswith(" (os error %d)\n" % WINDOWS_CODE)
        else:
            line_ok = out == start + POSIX_REASON + "\n"
        c.check(r.returncode == 1 and line_ok and out.count("\n") == 1,
                what + ": status 1 and the line of " + named,
                "status %d, %r" % (r.returncode, out))
        c.check("fichiers écrits" not in out and r.stderr == b"",
                what + ": nothing said installed, nothing on standard error", repr(r.stderr))
        # The files were closed for real, complete, before the line came.
        for name in failing:
            path = os.path.join(target, *name.split("/"))
            c.check(os.path.isfile(path) and h.read(path) == contents[name],
                    what + ": " + name + " written whole")
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
