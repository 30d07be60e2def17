"""An exception escaping the installation in unattended mode (out of memory,
for one) ends the run like any failure: one line on standard output with the
window's texts, status 1, no box and nothing on standard error."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402

CASES = [
    ("bad_alloc", "Mémoire insuffisante pour installer KORVEL.\n"),
    ("runtime_error", "Erreur inattendue pendant l'installation : disque introuvable\n"),
    ("other", "Erreur inattendue pendant l'installation.\n"),
]


def main():
    a = h.arguments("program", "runner")
    c = h.Checks()
    prog = h.Program(a.program, a.runner)
    for kind, line in CASES:
        # A box would leave the program waiting: the time limit catches it.
        r = prog.run(args=[kind], timeout=60)
        c.check(r.returncode == 1 and r.stdout == line.encode() and r.stderr == b"",
                "%s: failure line and status 1" % kind,
                "%d %r %r" % (r.returncode, r.stdout, r.stderr))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
