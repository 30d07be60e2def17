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
    c.check(r.returncode == 1 and line.startswith("Impossible de créer le dossier %s : " % bad)
            and line.endswith(")\n") and " (os error " in line and line.count("\n") == 1,
            "uncreatable target: message and status 1", repr(line))
    c.check(r.stderr == b"", "failure writes nothing on stderr", repr(r.stderr))
    # The same 12,000 folders deep: every missing level is looked at, and the
    # run still ends with its line.
    sep = "\\" if prog.windows else "/"
    deep = prog.os_path(blocker) + sep + sep.join(["d"] * 12000)
    r = install(deep)
    line = r.stdout.decode("utf-8", "replace")
    c.check(r.returncode == 1 and line.startswith("Impossible de créer le dossier %s : " % deep)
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

    if prog.windows:
        running_program(prog, work, target, c)
        trailing_spaces_and_dots(prog, work, c)
    elif os.geteuid() == 0:
        planted_links(prog, work, c)
    return c.finish()


def planted_links(prog, work, c):
    """A folder that someone else made first may hold links leading anywhere.
    Run by root (what a deployment tool is), the installation passes through
    none of them and writes nothing outside the target; run by a standard
    user, whose links they are, it follows them."""
    base = h.fresh_dir(os.path.join(work, "liens"))
    os.chmod(base, 0o777)
    standard_user = shutil.which("setpriv")
    cases = [
        # (link below the target, leads to a folder, first words of the refusal)
        ("ressources", True, "Impossible de créer {target}/ressources : "),
        ("LISEZMOI.txt", False, "Impossible d'écrire {target}/LISEZMOI.txt : "),
    ]
    for link, to_folder, refusal in cases:
        for who in ("root", "standard user"):
            if who == "standard user" and not standard_user:
                continue
            case = h.fresh_dir(os.path.join(base, "%s %s" % (link, who.split()[0])))
            os.chmod(case, 0o777)
            outside = os.path.join(case, "ailleurs")
            os.mkdir(outside)
            precious = os.path.join(outside, "precieux.txt")
            with open(precious, "wb") as f:
                f.write(b"someone else's file")
            target = os.path.join(case, "KORVEL")
            os.mkdir(target)
            os.symlink(outside if to_folder else precious, os.path.join(target, link))
            for folder in (case, outside, target):
                os.chmod(folder, 0o777)
            os.chmod(precious, 0o666)
            env = prog.environment({UNATTENDED: target})
            command = [prog.path]
            if who == "standard user":
                command = [standard_user, "--reuid=65534", "--regid=65534", "--clear-groups",
                           prog.path]
            r = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, timeout=300)
            line = r.stdout.decode("utf-8", "replace")
            written = h.files_below(outside)
            if who == "root":
                c.check(r.returncode == 1 and line.startswith(refusal.format(target=target))
                        and "lien" in line and line.count("\n") == 1,
                        "root, %s a link: refused with its line" % link, repr(line))
                c.check(written == ["precieux.txt"] and
                        h.read(precious) == b"someone else's file",
                        "root, %s a link: nothing written outside the target" % link,
                        repr(written))
            else:
                c.check(r.returncode == 0 and line == summary(SAMPLE_FILES, 0),
                        "standard user, %s a link: installs" % link, repr(line))
                c.check(len(written) > 1 if to_folder else h.read(precious) != b"someone else's file",
                        "standard user, %s a link: followed" % link, repr(written))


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
        "Impossible de créer le dossier %s : " % bad), "uncreatable target named as given",
        repr(r.stdout))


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
        expected = ("KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n(%s : "
                    % prog.os_path(exe))
        c.check(r.returncode == 1 and out.startswith(expected) and out.endswith(" (os error 32))\n"),
                "running program: the message for %s" % p.PROGRAM_FILE, repr(out))
        c.check(h.tree(folder) == before, "running program: nothing else written",
                str(sorted(set(h.tree(folder)) - set(before))))


if __name__ == "__main__":
    sys.exit(main())
