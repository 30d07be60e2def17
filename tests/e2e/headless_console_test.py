"""The unattended line where it is read, on the real Windows installer under
Wine. A file or a pipe gets its UTF-8 bytes exactly, a folder name in any
script included. A console gets the text itself, whatever the console's code
page: under code page 850 (a French cmd's), which has no Cyrillic letters and
would show the two bytes of "é" as two other letters, the console shows the
line as it is meant, the line of a crash included."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
from product import UNATTENDED  # noqa: E402

SUMMARY = p.summary(p.SAMPLE_FILES, 0).rstrip("\n")
CRASH = p.UNEXPECTED_PREFIX + "exception 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"
# A folder name in Cyrillic, Greek and Chinese letters.
FOLDER = "Документы Έγγραφα 文档"


def uncreatable_line_ok(line, folder):
    return (line.startswith(p.TARGET_NOT_CREATED.format(folder, ""))
            and line.endswith(")") and " (os error " in line and "\n" not in line)


def main():
    a = h.arguments("program", "runner", "work", console_run="the tests' console_run.exe",
                    fault_program="the unattended mode with crashes on demand")
    c = h.Checks()
    prog = h.Program(a.program, a.runner)
    work = h.fresh_dir(os.path.join(a.work, "headless_console"))
    blocker = os.path.join(work, "fichier")
    open(blocker, "wb").close()
    uncreatable = prog.os_path(os.path.join(blocker, FOLDER))

    # A file and a pipe: the UTF-8 bytes, exactly.
    out_path = os.path.join(work, "resultat.txt")
    with open(out_path, "wb") as out:
        r = subprocess.run(prog.command(), stdout=out, stderr=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, timeout=300,
                           env=prog.environment({UNATTENDED: prog.os_path(os.path.join(work, "a"))}))
    c.check(r.returncode == 0 and h.read(out_path) == (SUMMARY + "\n").encode("utf-8"),
            "file: the summary's UTF-8 bytes", "%d %r" % (r.returncode, h.read(out_path)))
    with open(out_path, "wb") as out:
        r = subprocess.run(prog.command(), stdout=out, stderr=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, timeout=300,
                           env=prog.environment({UNATTENDED: uncreatable}))
    in_file = h.read(out_path)
    line = in_file.decode("utf-8", "replace")
    c.check(r.returncode == 1 and line.endswith("\n") and uncreatable_line_ok(line[:-1], uncreatable),
            "file: a failure naming a Cyrillic, Greek and Chinese folder, in UTF-8", repr(in_file))
    r = prog.run({UNATTENDED: uncreatable})
    c.check(r.returncode == 1 and r.stdout == in_file,
            "pipe: the same bytes as the file", "%r %r" % (r.stdout, in_file))

    # A console, which Wine makes only with a display.
    if not h.has_display(c):
        return c.finish()
    console = h.Program(a.console_run, a.runner)

    def on_console(program, env, args=()):
        r = console.run(env, args=["850", prog.os_path(program)] + list(args), timeout=300)
        lines = r.stdout.decode("utf-8", "replace").split("\n")
        return r.returncode, lines

    rc, lines = on_console(a.program, {UNATTENDED: prog.os_path(os.path.join(work, "b"))})
    c.check(rc == 0 and lines[:2] == ["status 0", SUMMARY],
            "console: the summary with its accents", repr(lines))
    rc, lines = on_console(a.program, {UNATTENDED: uncreatable})
    c.check(rc == 0 and lines[0] == "status 1" and len(lines) > 1
            and uncreatable_line_ok(lines[1], uncreatable),
            "console: a failure naming a Cyrillic, Greek and Chinese folder", repr(lines))
    rc, lines = on_console(a.fault_program, {}, args=["access_violation"])
    c.check(rc == 0 and lines[:2] == ["status 1", CRASH], "console: the line of a crash",
            repr(lines))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
