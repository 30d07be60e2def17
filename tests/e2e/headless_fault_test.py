"""An unattended run that fails in a way the installation does not foresee
ends like any failure: one line on standard output, status 1, no box and
nothing on standard error. An exception escaping the installation (out of
memory, for one) gives the window's texts; a crash (an invalid memory access,
a stack overflow, a page of the program that can no longer be read,
std::terminate, abort) gives "Erreur inattendue pendant l'installation : "
and what happened, named the system's way."""

import os
import sys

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
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
