"""Faults met by the real Windows installer under Wine, each with its exact
message, and nothing of the user's lost: a read-only file, a file held open
by another program, a folder where a file goes, a disk that fills up, a
drive with nothing behind it, a target deeper than 260 characters, non-ASCII
names."""

import os
import pwd
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import fresh_dir, read, tree  # noqa: E402
import product as p  # noqa: E402
from product import SAMPLE_FILES, UNATTENDED, summary  # noqa: E402

OPEN_FAILED = p.FILE_NOT_WRITTEN.format("%s", "")


def write(path, data=b"user data"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Case:
    """A target folder with files of the user's that must survive."""

    def __init__(self, prog, root, name):
        self.prog = prog
        self.dir = fresh_dir(os.path.join(root, name))
        self.user_files = {
            os.path.join(self.dir, "profils", "Cabinet.json"): b'{"cabinet": 1}',
            os.path.join(self.dir, "mes plans", "Maison é.vtl"): b"plan",
            os.path.join(self.dir, "symboles", "Perso", "Mon symbole.sym"): b"mine",
        }
        for path, data in self.user_files.items():
            write(path, data)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def win(self, *parts):
        return self.prog.os_path(self.path(*parts))

    def user_files_intact(self):
        return all(os.path.exists(p) and read(p) == d for p, d in self.user_files.items())


def run(prog, target, **kw):
    r = prog.run({UNATTENDED: target}, **kw)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr


def check_failure(c, what, result, start, code):
    status, out, err = result
    ok = (status == 1 and out.startswith(start) and out.endswith(" (os error %d)\n" % code)
          and err == b"" and out.count("\n") == 1)
    c.check(ok, what, repr(out))


def read_only(prog, work, c, runner_as):
    case = Case(prog, work, "lecture_seule")
    lisez = case.path("LISEZMOI.txt")
    write(lisez, b"ancien")
    os.chmod(lisez, 0o444)  # what Wine shows as FILE_ATTRIBUTE_READONLY
    subprocess.run(["chown", "-R", "korveltest", case.dir], check=True)
    result = runner_as(case.win())
    check_failure(c, "read-only file: message", result, OPEN_FAILED % case.win("LISEZMOI.txt"), 5)
    c.check(read(lisez) == b"ancien" and case.user_files_intact(),
            "read-only file: file and user files unchanged")


def held_open(prog, work, c, holder):
    case = Case(prog, work, "ouvert_ailleurs")
    lisez = case.path("LISEZMOI.txt")
    write(lisez, b"ancien")
    ready, release = case.path("pret.marker"), case.path("fin.marker")
    hold = prog.other(holder).start(None, [case.win("LISEZMOI.txt"), case.win("pret.marker"),
                                           case.win("fin.marker")])
    try:
        h.wait_for_file(ready, step=0.05)
        result = run(prog, case.win())
        check_failure(c, "file held without sharing: message", result,
                      OPEN_FAILED % case.win("LISEZMOI.txt"), 32)
    finally:
        write(release, b"")
        hold.wait(timeout=60)
    c.check(read(lisez) == b"ancien" and case.user_files_intact(),
            "file held without sharing: file and user files unchanged")


def program_held_open(prog, work, c, holder):
    """vantorel.exe held by another program: the message says KORVEL may be
    open, and names the holder where the system's Restart Manager lists it.
    Wine's lists nobody (its RmGetList finds no process): the message is then
    the one without holders, which the test prints."""
    case = Case(prog, work, "programme_ouvert")
    program = case.path("vantorel.exe")
    write(program, b"ancien")
    ready, release = case.path("pret.marker"), case.path("fin.marker")
    hold = prog.other(holder).start(None, [case.win("vantorel.exe"), case.win("pret.marker"),
                                           case.win("fin.marker")])
    try:
        h.wait_for_file(ready, step=0.05)
        status, out, err = run(prog, case.win())
    finally:
        write(release, b"")
        hold.wait(timeout=60)
    print("     Wine said: %r" % out)
    head = p.PROGRAM_IN_USE[:p.PROGRAM_IN_USE.index("{}")] + case.win("vantorel.exe") + " : "
    detail = out[len(head):-len(")\n")] if out.startswith(head) and out.endswith(")\n") else None
    c.check(status == 1 and err == b"" and detail is not None and " (os error 32)" in detail,
            "program held: the message that KORVEL may be open, with the path and the reason",
            repr(out))
    if detail is not None:
        holders = detail[detail.index(" (os error 32)") + len(" (os error 32)"):]
        c.check(holders in ("", " ; ouvert par « korvel_hold_file.exe »"),
                "program held: the holder named, or nothing where the system cannot say",
                repr(holders))
    c.check(read(program) == b"ancien" and case.user_files_intact(),
            "program held: program and user files unchanged")


def folder_in_the_way(prog, work, c):
    case = Case(prog, work, "dossier_a_la_place")
    os.makedirs(case.path("LISEZMOI.txt", "dedans"))
    result = run(prog, case.win())
    status, out, _ = result
    c.check(status == 1 and out.startswith(OPEN_FAILED % case.win("LISEZMOI.txt")) and
            " (os error " in out, "folder where a file goes: message", repr(out))
    c.check(os.path.isdir(case.path("LISEZMOI.txt", "dedans")) and case.user_files_intact(),
            "folder where a file goes: folder and user files untouched")


def drive_without_medium(prog, work, c):
    """A drive letter with nothing behind it, like a card reader with no card
    or a network drive that went away. Windows would ask in a box to insert a
    disk; the installer has turned those boxes off, so the run ends at once
    with the system's reason."""
    drive = os.path.join(h.project_prefix(), "dosdevices", "x:")
    if os.path.lexists(drive):
        os.remove(drive)
    os.symlink(os.path.join(work, "support_absent"), drive)
    try:
        status, out, err = run(prog, "X:\\KORVEL", timeout=60)
        c.check(status == 1 and out.startswith(p.TARGET_NOT_CREATED.format("X:\\KORVEL", ""))
                and out.endswith(")\n") and " (os error " in out and out.count("\n") == 1
                and err == b"", "drive without medium: failure line and status 1", repr(out))
    finally:
        os.remove(drive)


def disk_full(prog, work, c, complete):
    mount = fresh_dir(os.path.join(work, "disque_plein"))
    # Room for everything but some of the symbol files.
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=80m", "tmpfs", mount]).returncode != 0:
        c.check(False, "disk full: could not mount a small tmpfs (root needed)")
        return
    drive = os.path.join(h.project_prefix(), "dosdevices", "k:")
    try:
        if os.path.lexists(drive):
            os.remove(drive)
        os.symlink(mount, drive)
        case = Case(prog, mount, "KORVEL")
        status, out, err = run(prog, "K:\\KORVEL")
        failed_file = out[len("Écriture de "):].split(" interrompue : ")[0]
        c.check(status == 1 and out.startswith("Écriture de K:\\KORVEL\\") and
                " interrompue : " in out and out.endswith(" (os error 112)\n"),
                "disk full: message", repr(out))
        c.check(case.user_files_intact(), "disk full: user files untouched")
        # No symbol file stays half written: each one there is whole.
        partial = []
        for rel in tree(os.path.join(mount, "KORVEL", "symboles")):
            mine = os.path.join(mount, "KORVEL", "symboles", rel)
            shipped = os.path.join(complete, "symboles", rel)
            if os.path.isfile(mine) and os.path.isfile(shipped) and \
                    os.path.getsize(mine) != os.path.getsize(shipped):
                partial.append(rel)
        c.check(failed_file.startswith("K:\\KORVEL\\symboles\\") and not partial,
                "disk full: the symbol file that did not fit is not left truncated",
                "%s %s" % (failed_file, partial))
    finally:
        if os.path.lexists(drive):
            os.remove(drive)
        # Wine's server may still hold the folder: detach it lazily.
        subprocess.run(["umount", "-l", mount])


def long_path(prog, work, c):
    base = fresh_dir(os.path.join(work, "long"))
    target = os.path.join(base, *(["dossier_au_nom_assez_long_%02d" % i for i in range(10)]), "KORVEL")
    win = prog.os_path(target)
    c.check(len(win) > 260, "long path: the target is longer than 260 characters", str(len(win)))
    status, out, _ = run(prog, win)
    c.check(status == 0 and out == summary(SAMPLE_FILES, 0), "long path: installs", repr(out))
    files = h.files_below(target)
    c.check(len(files) == SAMPLE_FILES, "long path: %d files on disk" % SAMPLE_FILES,
            str(len(files)))


def non_ascii(prog, work, c):
    """Returns the complete installation it made."""
    base = fresh_dir(os.path.join(work, "noms"))
    target = os.path.join(base, "Café Müller", "設計", "📐 KORVEL")
    user = os.path.join(target, "profils", "Réglages ü 設定 😀.json")
    write(user, b"{}")
    status, out, _ = run(prog, prog.os_path(target))
    c.check(status == 0 and out == summary(SAMPLE_FILES, 0), "non-ASCII target: installs",
            repr(out))
    c.check(os.path.isfile(os.path.join(target, p.PROGRAM_FILE)) and read(user) == b"{}",
            "non-ASCII target: files where expected, user file untouched")
    # A failure names the path exactly, in UTF-8.
    blocker = os.path.join(base, "Bloqué ü 設 😀")
    write(blocker, b"a file")
    bad = prog.os_path(os.path.join(blocker, "KORVEL"))
    status, out, _ = run(prog, bad)
    c.check(status == 1 and out.startswith(p.TARGET_NOT_CREATED.format(bad, "")),
            "non-ASCII target: failure line in UTF-8", repr(out))
    return target


def main():
    a = h.arguments("program", "runner", "work",
                    holder="a program that holds a file open without sharing")
    prog = h.Program(a.program, a.runner)
    leftover = os.path.join(a.work, "faults", "disque_plein")
    if os.path.ismount(leftover):
        subprocess.run(["umount", "-l", leftover])
    work = fresh_dir(os.path.join(a.work, "faults"))
    c = h.Checks()

    held_open(prog, work, c, a.holder)
    program_held_open(prog, work, c, a.holder)
    folder_in_the_way(prog, work, c)
    long_path(prog, work, c)
    complete = non_ascii(prog, work, c)
    drive_without_medium(prog, work, c)
    if os.geteuid() == 0:
        disk_full(prog, work, c, complete)
        # Wine maps the read-only attribute onto the Unix permission bits, and
        # root may write anyway; a user of our own shows what Windows does.
        read_only_as_user(prog, work, c)
    else:
        print("skip disk full and read-only: they need root to set up")
    return c.finish()


def read_only_as_user(prog, work, c):
    try:
        pwd.getpwnam("korveltest")
    except KeyError:
        subprocess.run(["useradd", "-M", "-s", "/usr/sbin/nologin", "korveltest"], check=True)
    prefix = os.path.join(os.path.dirname(os.path.abspath(work)), "..", "wineprefix-korveltest")
    prefix = os.path.abspath(prefix)
    os.makedirs(prefix, exist_ok=True)
    shutil.chown(prefix, "korveltest")
    wine = h.wine_env(prefix, base={})
    env = ["env", "HOME=" + prefix] + ["%s=%s" % kv for kv in sorted(wine.items())]

    def as_user(target):
        r = subprocess.run(["runuser", "-u", "korveltest", "--"] + env +
                           ["%s=%s" % (UNATTENDED, target), h.WINE, prog.path],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=300)
        return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr

    try:
        # Made once; its first start speaks on stderr, so not inside a check.
        subprocess.run(["runuser", "-u", "korveltest", "--"] + env +
                       [h.WINE, "wineboot", "-i"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        read_only(prog, work, c, as_user)
    finally:
        subprocess.run(["runuser", "-u", "korveltest", "--"] + env + ["wineserver", "-k"],
                       stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
