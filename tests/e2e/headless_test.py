"""Unattended installation on the real installer (natively, or under Wine):
the output line, the exit status and what lands on disk."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
from product import SAMPLE_BYTES, SAMPLE_FILES, SAMPLE_SYMBOLS, UNATTENDED, summary  # noqa: E402


def main():
    a = h.arguments("program", "runner", "work")
    prog = h.Program(a.program, a.runner)
    work = h.fresh_dir(os.path.join(a.work, "headless"))
    c = h.Checks()

    def install(target, **kw):
        return prog.run({UNATTENDED: target}, **kw)

    # Fresh folder, below a folder that does not exist yet; arguments change nothing.
    target = os.path.join(work, "neuf", "KORVEL")
    r = install(prog.os_path(target), args=["--aide", "/S"])
    c.check(r.stdout == summary(SAMPLE_FILES, 0).encode(),
            "fresh install prints the summary", repr(r.stdout))
    c.check(r.returncode == 0 and r.stderr == b"", "status 0, nothing on stderr",
            "%d %r" % (r.returncode, r.stderr))
    files = h.files_below(target)
    c.check(len(files) == SAMPLE_FILES, "%d files on disk" % SAMPLE_FILES, str(len(files)))
    c.check(os.path.isdir(os.path.join(target, "profils")) and
            not os.listdir(os.path.join(target, "profils")), "profils created empty")
    total = sum(os.path.getsize(os.path.join(target, p)) for p in files)
    c.check(total == SAMPLE_BYTES, "%d bytes on disk" % SAMPLE_BYTES, str(total))

    # Update: symbol files and the user's own files are kept.
    sym = os.path.join(target, "symboles")
    first_symbol = sorted(p for p in os.listdir(sym) if os.path.isfile(os.path.join(sym, p)))[0]
    with open(os.path.join(sym, first_symbol), "wb") as f:
        f.write(b"modified by the user")
    with open(os.path.join(target, "profils", "Cabinet.json"), "wb") as f:
        f.write(b"{}")
    r = install(prog.os_path(target))
    c.check(r.stdout == summary(SAMPLE_FILES - SAMPLE_SYMBOLS, SAMPLE_SYMBOLS).encode()
            and r.returncode == 0,
            "second install keeps %d symbols" % SAMPLE_SYMBOLS, repr(r.stdout))
    c.check(h.read(os.path.join(sym, first_symbol)) == b"modified by the user",
            "a changed symbol file stays as the user left it")
    c.check(os.path.exists(os.path.join(target, "profils", "Cabinet.json")), "user files untouched")

    # A target that cannot be created (a file stands in the way).
    blocker = os.path.join(work, "fichier")
    open(blocker, "wb").close()
    bad = prog.os_path(os.path.join(blocker, "KORVEL"))
    r = install(bad)
    line = r.stdout.decode("utf-8", "replace")
    c.check(r.returncode == 1 and line.startswith(p.TARGET_NOT_CREATED.format(bad, ""))
            and line.endswith(")\n") and " (os error " in line and line.count("\n") == 1,
            "uncreatable target: message and status 1", repr(line))
    c.check(r.stderr == b"", "failure writes nothing on stderr", repr(r.stderr))
    # The same 12,000 folders deep: every missing level is looked at, and the
    # run still ends with its line.
    sep = "\\" if prog.windows else "/"
    deep = prog.os_path(blocker) + sep + sep.join(["d"] * 12000)
    r = install(deep)
    line = r.stdout.decode("utf-8", "replace")
    c.check(r.returncode == 1 and line.startswith(p.TARGET_NOT_CREATED.format(deep, ""))
            and line.endswith(")\n") and " (os error " in line and line.count("\n") == 1,
            "target 12,000 folders deep below a file: message and status 1",
            "%d %r" % (r.returncode, line[-200:]))

    # An empty value installs into the current folder.
    here = h.fresh_dir(os.path.join(work, "courant"))
    r = install("", cwd=here)
    c.check(r.returncode == 0 and r.stdout.startswith(b"%d fichiers" % SAMPLE_FILES),
            "empty value installs here", repr(r.stdout))
    c.check(os.path.isfile(os.path.join(here, p.PROGRAM_FILE)),
            "%s in the current folder" % p.PROGRAM_FILE)

    # Without the variable nothing is installed and nothing printed. Without a
    # display either, the window cannot open and the program ends at once.
    if not prog.windows:
        r = prog.run(cwd=here, unset=[UNATTENDED, "DISPLAY", "WAYLAND_DISPLAY"], timeout=30)
        c.check(r.stdout == b"", "no variable: nothing on stdout", repr(r.stdout))

    killed_in_a_symbol_file(prog, work, c)
    if prog.windows:
        running_program(prog, work, target, c)
        trailing_spaces_and_dots(prog, work, c)
    elif os.geteuid() == 0:
        planted_links(prog, work, c)
    return c.finish()


# The accounts of the links' cases: root (what a deployment tool runs as), a
# standard user who runs the installer, and another standard user.
ROOT, USER, OTHER = 0, 65534, 65533


def planted_links(prog, work, c):
    """Links anywhere from the root to the last name: followed when the user
    who runs the installation or root made them, refused when another user
    did, whoever runs it; nothing is then written where they lead."""
    setpriv = shutil.which("setpriv")
    if not setpriv:
        c.check(False, "setpriv, to run as a standard user")
        return
    base = h.fresh_dir(os.path.join(work, "liens"))
    os.chmod(base, 0o777)
    cases = [
        # (runs as, where the link stands, its owner)
        (ROOT, "target", USER),
        (ROOT, "on the way", USER),
        (ROOT, "target", ROOT),
        (USER, "target", USER),
        (ROOT, "ressources", USER),
        (ROOT, "ressources", ROOT),
        (USER, "ressources", OTHER),
        (USER, "ressources", USER),
        (USER, "LISEZMOI.txt", ROOT),
        (ROOT, "LISEZMOI.txt", USER),
    ]
    for runner, where, owner in cases:
        name = "%s, %s a link of %s" % ("root" if runner == ROOT else "standard user", where,
                                         {ROOT: "root", USER: "the user", OTHER: "another user"}[owner])
        case = h.fresh_dir(os.path.join(base, "%d %s %d" % (runner, where, owner)))
        # Where links lead: a folder holding somebody's file.
        elsewhere = os.path.join(case, "ailleurs")
        os.mkdir(elsewhere)
        precious = os.path.join(elsewhere, "precieux.txt")
        with open(precious, "wb") as f:
            f.write(b"someone else's file")
        if where == "target":
            link = target = os.path.join(case, "KORVEL")
        elif where == "on the way":
            link = os.path.join(case, "partage")
            target = os.path.join(link, "KORVEL")
        else:
            target = os.path.join(case, "KORVEL")
            os.mkdir(target)
            link = os.path.join(target, where)
        os.symlink(precious if where.endswith(".txt") else elsewhere, link)
        os.lchown(link, owner, owner)
        for folder in (case, elsewhere) + ((target,) if os.path.isdir(target) and
                                           not os.path.islink(target) else ()):
            os.chmod(folder, 0o777)
        os.chmod(precious, 0o666)
        command = [prog.path]
        if runner != ROOT:
            command = [setpriv, "--reuid=%d" % runner, "--regid=%d" % runner, "--clear-groups",
                       prog.path]
        r = subprocess.run(command, env=prog.environment({UNATTENDED: target}),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, timeout=300)
        line = r.stdout.decode("utf-8", "replace")
        written = h.files_below(elsewhere)
        untouched = written == ["precieux.txt"] and h.read(precious) == b"someone else's file"
        if owner in (ROOT, runner):
            c.check(r.returncode == 0 and line == summary(SAMPLE_FILES, 0),
                    "%s: installs" % name, repr(line))
            followed = (h.read(precious) != b"someone else's file" if where.endswith(".txt")
                        else len(written) > 1)
            c.check(followed, "%s: followed" % name, repr(written[:3]))
            continue
        reason = p.UNTRUSTED_LINK.format(link)
        if where in ("target", "on the way"):
            expected = p.TARGET_NOT_CREATED.format(target, reason)
        elif where == "ressources":
            expected = p.FOLDER_NOT_CREATED.format(link, reason)
        else:
            expected = p.FILE_NOT_WRITTEN.format(link, reason)
        c.check(r.returncode == 1 and line == expected + "\n", "%s: refused with its line" % name,
                repr(line))
        c.check(untouched, "%s: nothing written where it leads" % name, repr(written[:3]))


def trailing_spaces_and_dots(prog, work, c):
    """Windows drops the spaces and periods that end a path, and one period
    ending a name on the way: the files go into the folder it makes for the
    target, whichever component had them and however the target was
    written."""
    base = h.fresh_dir(os.path.join(work, "fin"))
    cases = [
        # (name, target, current folder, folder the files go into)
        ("trailing space", "{base}\\espace\\KORVEL ", None, "espace/KORVEL"),
        ("trailing period", "{base}\\point\\KORVEL.", None, "point/KORVEL"),
        ("space and period", "{base}\\les deux\\KORVEL .", None, "les deux/KORVEL"),
        ("a separator after the space keeps it", "{base}\\separateur\\KORVEL \\", None,
         "separateur/KORVEL "),
        ("a name on the way keeps its space", "{base}\\milieu\\Logiciels \\KORVEL", None,
         "milieu/Logiciels /KORVEL"),
        ("a name on the way loses its period", "{base}\\point milieu\\Logiciels.\\KORVEL",
         None, "point milieu/Logiciels/KORVEL"),
        ("relative", "KORVEL. ", "relatif", "relatif/KORVEL"),
        ("drive-relative", "Z:KORVEL ", "lecteur", "lecteur/KORVEL"),
    ]
    for name, target, cwd, expected in cases:
        top, below = expected.split("/", 1)
        cwd = h.fresh_dir(os.path.join(base, cwd)) if cwd else None
        r = prog.run({UNATTENDED: target.format(base=prog.os_path(base))}, cwd=cwd)
        folder = os.path.join(base, expected)
        c.check(r.returncode == 0 and r.stdout == summary(SAMPLE_FILES, 0).encode(),
                "%s: installs" % name, repr(r.stdout))
        made = h.tree(os.path.join(base, top))
        outside = [path for path in made if path != below and not path.startswith(below + "/")
                   and not below.startswith(path + "/")]
        c.check(os.path.isfile(os.path.join(folder, p.PROGRAM_FILE)) and not outside,
                "%s: into %s, nothing else made" % (name, expected), repr(outside[:5]))
    # A target that cannot be made is still named as it was given.
    blocker = os.path.join(base, "fichier")
    open(blocker, "wb").close()
    bad = prog.os_path(blocker) + "\\KORVEL. "
    r = prog.run({UNATTENDED: bad})
    c.check(r.returncode == 1 and r.stdout.decode("utf-8", "replace").startswith(
        p.TARGET_NOT_CREATED.format(bad, "")), "uncreatable target named as given",
        repr(r.stdout))


def killed_in_a_symbol_file(prog, work, c):
    """Whatever ends the process (here a kill in the middle of a new symbol
    file), a symbol file stands at its name complete or not at all; the
    next installation writes the one that was cut, over the unfinished copy
    the killed one left."""
    shim, output = h.preload_library(work, "cut_symbol_file")
    if not c.check(shim is not None, "kill in a symbol file: its library is built", output):
        return
    target = h.fresh_dir(os.path.join(work, "tue"))
    mark = os.path.join(work, "tue.arret")
    if os.path.exists(mark):
        os.remove(mark)
    # Ended some way into the new symbol files: those before it are complete.
    env = {UNATTENDED: prog.os_path(target), "LD_PRELOAD": shim, "KORVEL_TEST_ARRET": mark,
           "KORVEL_TEST_PASSER": "10",
           # A sanitized native build wants its own runtime first.
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    with prog.started(work, env_extra=env) as proc:
        stopped = h.wait_for_file(mark, limit=120)
        c.check(stopped, "kill in a symbol file: the installation reached one")
        proc.kill()
        proc.wait()
    if not stopped:
        return
    partial = [f for f in h.files_below(target) if f.endswith(p.PARTIAL_SUFFIX)]
    cut = [f[:-len(p.PARTIAL_SUFFIX)] for f in partial]
    c.check(len(cut) == 1 and cut[0].startswith("symboles/")
            and not os.path.exists(os.path.join(target, cut[0])),
            "kill in a symbol file: only its unfinished copy, nothing at its name", repr(partial))
    if len(cut) != 1:
        return
    done_before = [f for f in h.files_below(target) if f.startswith("symboles/")
                   and not f.endswith(p.PARTIAL_SUFFIX)]
    r = prog.run({UNATTENDED: prog.os_path(target)})
    kept = len(done_before)
    c.check(kept > 0 and r.returncode == 0
            and r.stdout == summary(SAMPLE_FILES - kept, kept).encode(),
            "kill in a symbol file: the next run keeps the %d finished ones" % kept,
            repr(r.stdout))
    reference = h.fresh_dir(os.path.join(work, "reference"))
    prog.run({UNATTENDED: prog.os_path(reference)})
    c.check(h.read(os.path.join(target, cut[0])) == h.read(os.path.join(reference, cut[0])),
            "kill in a symbol file: the next run writes it whole", cut[0])
    left = [f for f in h.files_below(target) if f.endswith(p.PARTIAL_SUFFIX)]
    c.check(not left, "kill in a symbol file: no unfinished copy left", repr(left))


def running_program(prog, work, installed, c):
    """While the installed program runs, it cannot be replaced: the installer
    stops at the first record and writes nothing else."""
    folder = h.fresh_dir(os.path.join(work, "ouvert"))
    exe = os.path.join(folder, p.PROGRAM_FILE)
    with open(os.path.join(installed, p.PROGRAM_FILE), "rb") as src, open(exe, "wb") as dst:
        dst.write(src.read())
    with prog.other(exe).started(folder, env_extra={"VANTOREL_ATTENDRE_MS": "20000"},
                                 unset=(UNATTENDED,)):
        h.wait_for_file(os.path.join(folder, p.LAUNCH_RECORD))
        before = h.tree(folder)
        r = prog.run({UNATTENDED: prog.os_path(folder)})
        out = r.stdout.decode("utf-8", "replace")
        expected = p.PROGRAM_IN_USE.format(prog.os_path(exe), "")[:-1]
        c.check(r.returncode == 1 and out.startswith(expected) and out.endswith(" (os error 32))\n"),
                "running program: the message for %s" % p.PROGRAM_FILE, repr(out))
        c.check(h.tree(folder) == before, "running program: nothing else written",
                str(sorted(set(h.tree(folder)) - set(before))))


if __name__ == "__main__":
    sys.exit(main())
