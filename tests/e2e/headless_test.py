"""Unattended installation on the real installer (natively, or under Wine):
the output line, the exit status and what lands on disk."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from common import Checks, Program, fresh_dir, tree  # noqa: E402

VAR = "KORVEL_SETUP_SANS_FENETRE"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--runner", default="")
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    prog = Program(a.program, a.runner)
    work = fresh_dir(os.path.join(a.work, "headless"))
    c = Checks()

    def install(target, **kw):
        return prog.run({VAR: target}, **kw)

    # Fresh folder, below a folder that does not exist yet; arguments change nothing.
    target = os.path.join(work, "neuf", "KORVEL")
    r = install(prog.os_path(target), args=["--aide", "/S"])
    c.check(r.stdout == "420 fichiers écrits, 0 symboles conservés\n".encode(),
            "fresh install prints the summary", repr(r.stdout))
    c.check(r.returncode == 0 and r.stderr == b"", "status 0, nothing on stderr",
            "%d %r" % (r.returncode, r.stderr))
    files = [p for p in tree(target) if os.path.isfile(os.path.join(target, p))]
    c.check(len(files) == 420, "420 files on disk", str(len(files)))
    c.check(os.path.isdir(os.path.join(target, "profils")) and
            not os.listdir(os.path.join(target, "profils")), "profils created empty")
    total = sum(os.path.getsize(os.path.join(target, p)) for p in files)
    c.check(total == 89457657, "89457657 bytes on disk", str(total))

    # Update: symbol files and the user's own files are kept.
    sym = os.path.join(target, "symboles")
    first_symbol = sorted(p for p in os.listdir(sym) if os.path.isfile(os.path.join(sym, p)))[0]
    with open(os.path.join(sym, first_symbol), "wb") as f:
        f.write(b"modified by the user")
    with open(os.path.join(target, "profils", "Cabinet.json"), "wb") as f:
        f.write(b"{}")
    r = install(prog.os_path(target))
    c.check(r.stdout == "54 fichiers écrits, 366 symboles conservés\n".encode() and r.returncode == 0,
            "second install keeps 366 symbols", repr(r.stdout))
    with open(os.path.join(sym, first_symbol), "rb") as f:
        c.check(f.read() == b"modified by the user", "a changed symbol file stays as the user left it")
    c.check(os.path.exists(os.path.join(target, "profils", "Cabinet.json")), "user files untouched")

    # A target that cannot be created (a file stands in the way).
    blocker = os.path.join(work, "fichier")
    open(blocker, "wb").close()
    bad = prog.os_path(os.path.join(blocker, "KORVEL"))
    r = install(bad)
    line = r.stdout.decode("utf-8", "replace")
    c.check(r.returncode == 1 and line.startswith("Impossible de créer le dossier %s : " % bad)
            and line.endswith(")\n") and " (os error " in line and line.count("\n") == 1,
            "uncreatable target: message and status 1", repr(line))
    c.check(r.stderr == b"", "failure writes nothing on stderr", repr(r.stderr))

    # An empty value installs into the current folder.
    here = fresh_dir(os.path.join(work, "courant"))
    r = install("", cwd=here)
    c.check(r.returncode == 0 and r.stdout.startswith(b"420 fichiers"), "empty value installs here",
            repr(r.stdout))
    c.check(os.path.isfile(os.path.join(here, "vantorel.exe")), "vantorel.exe in the current folder")

    # Without the variable nothing is installed and nothing printed. Without a
    # display either, the window cannot open and the program ends at once.
    r = prog.run(cwd=here, unset=[VAR, "DISPLAY", "WAYLAND_DISPLAY"], timeout=30) if not prog.windows else None
    if r is not None:
        c.check(r.stdout == b"", "no variable: nothing on stdout", repr(r.stdout))

    if prog.windows:
        running_program(prog, work, target, c)
    return c.finish()


def running_program(prog, work, installed, c):
    """While the installed program runs, it cannot be replaced: the installer
    stops at the first record and writes nothing else."""
    folder = fresh_dir(os.path.join(work, "ouvert"))
    exe = os.path.join(folder, "vantorel.exe")
    with open(os.path.join(installed, "vantorel.exe"), "rb") as src, open(exe, "wb") as dst:
        dst.write(src.read())
    env = dict(os.environ, VANTOREL_ATTENDRE_MS="20000")
    env.pop(VAR, None)
    running = subprocess.Popen([prog.runner, exe], cwd=folder, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL)
    try:
        marker = os.path.join(folder, "vantorel_lance.txt")
        deadline = time.time() + 60
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.1)
        before = tree(folder)
        r = prog.run({VAR: prog.os_path(folder)})
        out = r.stdout.decode("utf-8", "replace")
        expected = ("KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n(%s : "
                    % prog.os_path(exe))
        c.check(r.returncode == 1 and out.startswith(expected) and out.endswith(" (os error 32))\n"),
                "running program: the message for vantorel.exe", repr(out))
        c.check(tree(folder) == before, "running program: nothing else written",
                str(sorted(set(tree(folder)) - set(before))))
    finally:
        running.kill()
        running.wait()


if __name__ == "__main__":
    sys.exit(main())
