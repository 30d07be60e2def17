"""An unattended run that fails in a way the installation does not foresee
ends like any failure: one line on standard output, status 1, no box and
nothing on standard error. An exception escaping the installation (out of
memory, for one) gives the window's texts; a crash (an invalid memory access,
a stack overflow, a page of the program that can no longer be read,
std::terminate, abort) gives "Erreur inattendue pendant l'installation : "
and what happened, named the system's way; two threads that crash at once
give that line once, whole."""

import fcntl
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402

UNEXPECTED = "Erreur inattendue pendant l'installation : "

# (case, line on Windows, line on POSIX). The exception codes are the
# system's documented ones (STATUS_ACCESS_VIOLATION 0xC0000005,
# STATUS_IN_PAGE_ERROR 0xC0000006, STATUS_STACK_OVERFLOW 0xC00000FD); the
# signals Linux's (SIGSEGV 11, SIGBUS 7).
CASES = [
    ("bad_alloc", "Mémoire insuffisante pour installer KORVEL.", None),
    ("runtime_error", UNEXPECTED + "disque introuvable", None),
    ("other", "Erreur inattendue pendant l'installation.", None),
    ("access_violation", UNEXPECTED + "exception 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)",
     UNEXPECTED + "signal 11 (SIGSEGV)"),
    ("stack_overflow", UNEXPECTED + "exception 0xC00000FD (EXCEPTION_STACK_OVERFLOW)",
     UNEXPECTED + "signal 11 (SIGSEGV)"),
    ("in_page_error", UNEXPECTED + "exception 0xC0000006 (EXCEPTION_IN_PAGE_ERROR)",
     UNEXPECTED + "signal 7 (SIGBUS)"),
    ("terminate", UNEXPECTED + "std::terminate", None),
    ("abort", UNEXPECTED + "abort", None),
]

# Two threads that crash at once on the same unreadable page. The program
# first fills its standard output, a pipe of PIPE_FILL bytes that the test
# reads only a second later: the first crash's line waits in its write for
# the reader, and the second crash comes meanwhile. It must wait too, so
# that the line comes whole once the test reads.
TWO_THREADS = ("two_threads", UNEXPECTED + "exception 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)",
               UNEXPECTED + "signal 11 (SIGSEGV)")
PIPE_FILL = 65536


def two_threads(c, prog):
    kind, windows_line, posix_line = TWO_THREADS
    expected = b"x" * PIPE_FILL + ((windows_line if prog.windows else posix_line) + "\n").encode()
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PIPE_FILL)
    proc = subprocess.Popen(prog.command([kind]), env=prog.environment(), stdin=subprocess.DEVNULL,
                            stdout=write_end, stderr=subprocess.PIPE)
    os.close(write_end)
    time.sleep(1)
    with os.fdopen(read_end, "rb") as out:
        got = out.read()
    err = proc.stderr.read()
    status = h.wait_exit(proc, 60)
    h.stop(proc)
    c.check(status == 1 and got == expected and err == b"",
            "%s: the line whole after the other crash, and status 1" % kind,
            "%r %d bytes, ending %r; %r" % (status, len(got), got[-80:], err))


def main():
    a = h.arguments("program", "runner")
    c = h.Checks()
    prog = h.Program(a.program, a.runner)
    for kind, windows_line, posix_line in CASES:
        line = windows_line if prog.windows or posix_line is None else posix_line
        # A box (or Wine's debugger) would leave the program waiting: the
        # time limit catches it.
        r = prog.run(args=[kind], timeout=60)
        c.check(r.returncode == 1 and r.stdout == (line + "\n").encode() and r.stderr == b"",
                "%s: failure line and status 1" % kind,
                "%d %r %r" % (r.returncode, r.stdout, r.stderr))
    two_threads(c, prog)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
