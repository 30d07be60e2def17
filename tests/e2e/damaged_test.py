"""A damaged installer refuses to install: copies of the real installer with
one byte of its package changed print the message for a damaged installer,
end with status 1 and create nothing, not even the target folder."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from product import DAMAGED, SAMPLE_FILES, UNATTENDED, summary  # noqa: E402

MESSAGE = (DAMAGED + "\n").encode()


def main():
    a = h.arguments("program", "runner", "work", package="the package file the installer carries")
    work = h.fresh_dir(os.path.join(a.work, "damaged"))
    c = h.Checks()

    exe = h.read(a.program)
    package = h.read(a.package)
    at = exe.find(package)
    if not c.check(at >= 0 and exe.find(package, at + 1) < 0, "the package is in the installer, once"):
        return c.finish()

    # The first byte (a block header), one in the middle (inside the data of
    # the large program file) and the last.
    for name, offset in (("first", 0), ("middle", len(package) // 2), ("last", len(package) - 1)):
        copy = os.path.join(work, "KORVEL_Setup_%s%s" % (name, os.path.splitext(a.program)[1]))
        damaged = bytearray(exe)
        damaged[at + offset] ^= 0x20
        with open(copy, "wb") as f:
            f.write(damaged)
        shutil.copymode(a.program, copy)
        prog = h.Program(copy, a.runner)
        parent = os.path.join(work, "cible_" + name)
        r = prog.run({UNATTENDED: prog.os_path(os.path.join(parent, "KORVEL"))}, cwd=work)
        c.check(r.stdout == MESSAGE and r.returncode == 1 and r.stderr == b"",
                "%s byte changed: the message and status 1" % name,
                "%d %r %r" % (r.returncode, r.stdout, r.stderr))
        c.check(not os.path.exists(parent), "%s byte changed: nothing created" % name)
        os.remove(copy)

    # The intact installer installs.
    prog = h.Program(a.program, a.runner)
    r = prog.run({UNATTENDED: prog.os_path(os.path.join(work, "intact", "KORVEL"))})
    c.check(r.returncode == 0 and r.stdout == summary(SAMPLE_FILES, 0).encode(),
            "the intact installer installs", repr(r.stdout))
    shutil.rmtree(work, ignore_errors=True)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
