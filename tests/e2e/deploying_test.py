"""The deployment guide's commands, run as written: every `cmd` command line
and batch file of docs/deploying.md is read from the guide itself and run
under Wine the way a deployment tool runs a command (the line expanded and
given to CreateProcessW, in the folder that holds the release's files), with
the real installer and the removal script the build made from the package.
Also: vantorel.exe's version record, on which the guide's detection rule
stands, and the removal script's refusals.

The installations go to C:\\KORVEL of the Wine prefix the runner uses."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402

import pefile  # noqa: E402

GUIDE = os.path.join(h.SOURCE, "docs", "deploying.md")
# Each `cmd` block of the guide says, in the comment before it, how the test
# takes it; a block without one fails the test, so the guide cannot hold a
# command that is not run.
MARKED_BLOCK = re.compile(r"<!-- test: ([^>]+?) -->\n```bat\n(.*?)```\n", re.S)
ANY_BAT_BLOCK = re.compile(r"^```bat$", re.M)


def guide_blocks(c):
    text = open(GUIDE, encoding="utf-8").read()
    blocks = [(m.group(1), m.group(2)) for m in MARKED_BLOCK.finditer(text)]
    c.check(len(blocks) == len(ANY_BAT_BLOCK.findall(text)),
            "every cmd block of the guide says how it is tested",
            "%d marked of %d" % (len(blocks), len(ANY_BAT_BLOCK.findall(text))))
    return text, blocks


def detection_value(text):
    """The version the guide's Intune rule compares with."""
    m = re.search(r"detection method \*String \(version\)\*, operator \*Greater than or equal "
                  r"to\*, value `([0-9.]+)`", text)
    return tuple(int(x) for x in m.group(1).split(".")) if m else None


def file_version(path):
    """The four numbers of the file version in a program's version record,
    and the FileVersion text of its string table."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
               fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
    text = None
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            text = info.StringTable[0].entries.get(b"FileVersion", b"").decode()
    pe.close()
    return numbers, text


class Deployment:
    """The release's folder as a deployment tool sees it, and C:\\KORVEL."""

    def __init__(self, a, work):
        self.a = a
        self.runner = a.runner
        self.folder = h.fresh_dir(os.path.join(work, "contenu"))
        shutil.copyfile(a.program, os.path.join(self.folder, "KORVEL_Setup.exe"))
        shutil.copyfile(a.removal_script, os.path.join(self.folder, p.REMOVAL_SCRIPT))
        self.lines = os.path.join(work, "lignes")
        os.makedirs(self.lines, exist_ok=True)
        self.count = 0
        self.drive_c = os.path.join(h.project_prefix(), "drive_c")
        self.target = os.path.join(self.drive_c, "KORVEL")

    def run(self, line, folder=None, env=None):
        """Runs one command line in the content folder (or `folder`); returns
        the status and the standard output's bytes."""
        self.count += 1
        path = os.path.join(self.lines, "%02d.txt" % self.count)
        with open(path, "wb") as f:
            f.write(line.encode("utf-8"))
        environment = dict(os.environ)
        environment.pop(p.UNATTENDED, None)
        environment.update(env or {})
        r = subprocess.run([self.runner, self.a.run_command_line, h.windows_path(path)],
                           cwd=folder or self.folder, env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return r.returncode, r.stdout

    def clear(self):
        shutil.rmtree(self.target, ignore_errors=True)
        if os.path.islink(self.target):
            os.remove(self.target)

    def installed_files(self):
        return h.files_below(self.target) if os.path.isdir(self.target) else []


def check_installs(c, d, what, line):
    d.clear()
    status, out = d.run(line)
    c.check(status == 0 and out == p.summary(p.SAMPLE_FILES, 0).encode(),
            "%s: installs (status 0 and the line)" % what, "%d %r" % (status, out))
    c.check(len(d.installed_files()) == p.SAMPLE_FILES,
            "%s: %d files in C:\\KORVEL" % (what, p.SAMPLE_FILES), str(len(d.installed_files())))
    status, out = d.run(line)
    c.check(status == 0 and out == p.summary(p.SAMPLE_FILES - p.SAMPLE_SYMBOLS,
                                              p.SAMPLE_SYMBOLS).encode(),
            "%s: run again, updates and keeps the symbols" % what, "%d %r" % (status, out))


def check_trailing_space(c, d, line, show_variable):
    # What the installer receives: a stand-in in its place prints the value.
    probe = h.fresh_dir(os.path.join(os.path.dirname(d.folder), "sonde"))
    shutil.copyfile(show_variable, os.path.join(probe, "KORVEL_Setup.exe"))
    status, out = d.run(line, folder=probe)
    c.check(out == b"[C:\\KORVEL ]\n", "unquoted form: the value ends with a space", repr(out))
    # What the installer does with it: the files go to C:\KORVEL.
    check_installs(c, d, "unquoted form", line)
    c.check(sorted(os.listdir(d.drive_c)).count("KORVEL ") == 0,
            "unquoted form: no folder named with the space")


def check_to_file(c, d, line):
    d.clear()
    status, temp = d.run("cmd /c echo %TEMP%")
    temp = temp.decode().strip()
    status, out = d.run(line)
    written = os.path.join(d.drive_c, *temp[3:].split("\\"), "KORVEL_Setup.txt")
    got = h.read(written) if os.path.exists(written) else b""
    c.check(status == 0 and out == b"" and got == p.summary(p.SAMPLE_FILES, 0).encode(),
            "the line redirected to a file is the installer's UTF-8 line", "%d %r" % (status, got))


def check_detection(c, d, text):
    program = os.path.join(d.target, p.PROGRAM_FILE)
    numbers, version_text = file_version(program)
    c.check(numbers == p.PRODUCT_FILE_VERSION, "installed vantorel.exe has file version %s"
            % ".".join(map(str, p.PRODUCT_FILE_VERSION)), str(numbers))
    c.check(version_text == ".".join(map(str, p.PRODUCT_FILE_VERSION)),
            "its FileVersion text says the same", repr(version_text))
    c.check(detection_value(text) == p.PRODUCT_FILE_VERSION,
            "the guide's detection rule compares with this release's version",
            str(detection_value(text)))


def check_removes(c, d, what, line, install_line):
    d.clear()
    d.run(install_line)
    # The user's own file, a symbol file the user changed, an empty folder of
    # the user's in a folder of the package, and an update of the package's.
    profile = os.path.join(d.target, "profils", "Cabinet.json")
    with open(profile, "wb") as f:
        f.write(b"{}")
    symbols = os.path.join(d.target, "symboles")
    symbol = sorted(n for n in os.listdir(symbols) if os.path.isfile(os.path.join(symbols, n)))[0]
    with open(os.path.join(symbols, symbol), "wb") as f:
        f.write(b"changed by the user")
    os.makedirs(os.path.join(d.target, "ressources", "textures", "miennes"))
    kept_before = [n for n in d.installed_files() if n.startswith("symboles")]
    status, out = d.run(line)
    c.check(status == 0 and out == p.removal_summary(p.SAMPLE_FILES - p.SAMPLE_SYMBOLS,
                                                      p.SAMPLE_SYMBOLS).encode(),
            "%s: removes KORVEL (status 0 and the line)" % what, "%d %r" % (status, out))
    left = d.installed_files()
    c.check(sorted(left) == sorted(kept_before + [os.path.join("profils", "Cabinet.json")]),
            "%s: only the symbols and the user's file are left" % what,
            str([n for n in left if not n.startswith("symboles")]))
    c.check(h.read(os.path.join(symbols, symbol)) == b"changed by the user",
            "%s: a changed symbol file is left as it is" % what)
    c.check(os.path.isdir(os.path.join(d.target, "ressources", "textures", "miennes")),
            "%s: a folder the package does not name stays, and so do its parents" % what)
    c.check(not os.path.exists(os.path.join(d.target, "ressources", "Aide")),
            "%s: the package's emptied folders are removed" % what)


def check_refusals(c, d, remove_line, install_line):
    """The removal script stops before deleting anything when KORVEL runs,
    when a folder of KORVEL is a link, when the folder is not there."""
    d.clear()
    d.run(install_line)
    before = d.installed_files()
    program = os.path.join(d.target, p.PROGRAM_FILE)
    running = subprocess.Popen([d.runner, program], cwd=d.target, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, VANTOREL_ATTENDRE_MS="60000"))
    try:
        h.wait_for_file(os.path.join(d.target, p.LAUNCH_RECORD), limit=30)
        status, out = d.run(remove_line)
    finally:
        h.stop(running)
    c.check(status == 1 and out == p.removal_locked("C:\\KORVEL\\vantorel.exe").encode(),
            "KORVEL running: the removal says so and fails", "%d %r" % (status, out))
    left = [n for n in d.installed_files() if n != p.LAUNCH_RECORD]
    c.check(left == before, "KORVEL running: nothing is deleted", str(len(left)))

    # ressources replaced by a link to a folder elsewhere that holds a file of
    # the same name as one of the package's.
    elsewhere = h.fresh_dir(os.path.join(os.path.dirname(d.folder), "ailleurs"))
    with open(os.path.join(elsewhere, "palettes.cfg"), "wb") as f:
        f.write(b"not KORVEL's")
    shutil.rmtree(os.path.join(d.target, "ressources"))
    os.symlink(elsewhere, os.path.join(d.target, "ressources"))
    status, out = d.run(remove_line)
    c.check(status == 1 and out == p.removal_link("C:\\KORVEL\\ressources").encode(),
            "a folder of KORVEL is a link: the removal says so and fails", "%d %r" % (status, out))
    c.check(os.path.exists(os.path.join(elsewhere, "palettes.cfg")) and
            os.path.exists(program), "a folder of KORVEL is a link: nothing is deleted")
    os.remove(os.path.join(d.target, "ressources"))

    # symboles may be a link: nothing in it is deleted, it stays.
    shared = h.fresh_dir(os.path.join(os.path.dirname(d.folder), "bibliotheque"))
    for name in os.listdir(os.path.join(d.target, "symboles")):
        shutil.move(os.path.join(d.target, "symboles", name), shared)
    os.rmdir(os.path.join(d.target, "symboles"))
    os.symlink(shared, os.path.join(d.target, "symboles"))
    shared_files = h.files_below(shared)
    status, out = d.run(remove_line)
    c.check(status == 0 and out.startswith(b"Suppression faite : "),
            "symboles a link: the removal goes on", "%d %r" % (status, out))
    c.check(os.path.islink(os.path.join(d.target, "symboles")) and
            h.files_below(shared) == shared_files,
            "symboles a link: it stays, and so does every file it leads to")

    d.clear()
    status, out = d.run(remove_line)
    c.check(status == 1 and out == p.removal_no_folder("C:\\KORVEL").encode(),
            "no C:\\KORVEL: the removal says so and fails", "%d %r" % (status, out))
    status, out = d.run("cmd /c %s" % p.REMOVAL_SCRIPT)
    c.check(status == 1 and out == p.REMOVAL_USAGE.encode(),
            "no folder given: the removal says how to call it", "%d %r" % (status, out))


def check_names(c, d, a, work):
    """Names that cmd treats apart (spaces, & ^ ! parentheses, a comma), in
    a package of their own: exactly its files go. (Not "%": Wine's cmd scans
    a variable's value again for percent signs once it is expanded, which
    Windows' does not; the script doubles it as a batch file's line needs.)
    A package with a name beyond ASCII: under Wine, whose cmd reads every
    batch file in the OEM code page whatever chcp says, the script sees that
    its lines are not read as UTF-8 and removes nothing."""
    for label, names, expect_removed in (
            ("ASCII names cmd treats apart", ["R&D 100.txt", "a^b (1),c.txt", "x!y.txt",
                                              "dossier & co/y z.txt"], True),
            ("a name beyond ASCII", ["Légende.txt"], False)):
        product = h.fresh_dir(os.path.join(work, "produit"))
        with open(os.path.join(product, p.PROGRAM_FILE), "wb") as f:
            f.write(b"MZ")
        for name in names:
            os.makedirs(os.path.dirname(os.path.join(product, name)), exist_ok=True)
            with open(os.path.join(product, name), "wb") as f:
                f.write(b"x")
        package = os.path.join(work, "noms.pkg")
        script = os.path.join(d.folder, "noms.cmd")
        subprocess.run([a.packer, product, package], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["/usr/bin/python3", a.removal_generator, a.packer, package, script],
                       check=True)
        d.clear()
        shutil.copytree(product, d.target)
        # Files of the user's whose names differ from the package's by one
        # character cmd treats apart.
        for decoy in ("R&D 10.txt", "a^^b (1),c.txt", "xy.txt"):
            open(os.path.join(d.target, decoy), "wb").close()
        status, out = d.run('cmd /c noms.cmd "C:\\KORVEL"')
        left = d.installed_files()
        if expect_removed:
            c.check(status == 0 and out == p.removal_summary(len(names) + 1, 0).encode()
                    and sorted(left) == sorted(["R&D 10.txt", "a^^b (1),c.txt", "xy.txt"]),
                    "%s: exactly the package's files go" % label, "%d %r %s" % (status, out, left))
        else:
            c.check(status == 1 and out == p.REMOVAL_NOT_UTF8.encode()
                    and len(left) == len(names) + 4,
                    "%s: lines not read as UTF-8, nothing removed" % label,
                    "%d %r %s" % (status, out, left))


def main():
    a = h.arguments("program", "runner", "work", run_command_line="the tests' command runner",
                    show_variable="the stand-in that prints the variable",
                    removal_script="the build's KORVEL_Suppression.cmd",
                    packer="the host packer", removal_generator="tools/removal_script.py")
    c = h.Checks()
    work = h.fresh_dir(os.path.join(a.work, "deploying"))
    text, blocks = guide_blocks(c)
    d = Deployment(a, work)
    start = time.monotonic()
    kinds = [kind for kind, _ in blocks]
    for needed in ("installs", "trailing-space", "installs-to-file", "removes", "sysnative",
                   "file KORVEL_Installation.cmd"):
        c.check(needed in kinds, "the guide has its '%s' command" % needed)

    # Batch files first: the commands that follow may call them.
    for kind, body in blocks:
        if kind.startswith("file "):
            with open(os.path.join(d.folder, kind[5:]), "wb") as f:
                f.write(body.replace("\n", "\r\n").encode("utf-8"))
    install_line = None
    for kind, body in blocks:
        if kind.startswith("file "):
            continue
        lines = body.rstrip("\n").split("\n")
        c.check(len(lines) == 1, "a command block holds one command line", body)
        line = lines[0]
        if kind == "installs":
            check_installs(c, d, line, line)
            install_line = install_line or line
        elif kind == "trailing-space":
            check_trailing_space(c, d, line, a.show_variable)
        elif kind == "installs-to-file":
            check_to_file(c, d, line)
        elif kind == "sysnative":
            # Wine's processes are 64-bit: what Sysnative names for a 32-bit
            # process is System32.
            native = line.replace("%SystemRoot%\\Sysnative\\", "%SystemRoot%\\System32\\")
            c.check(native != line, "the Sysnative line names Sysnative")
            check_installs(c, d, "Sysnative line, as a 32-bit host runs it", native)
        elif kind == "removes":
            check_removes(c, d, line, line, install_line)
        else:
            c.check(False, "a known kind of command", kind)
    if install_line:
        d.clear()
        d.run(install_line)
        check_detection(c, d, text)
        check_refusals(c, d, next(b.strip() for k, b in blocks if k == "removes"), install_line)
        check_names(c, d, a, work)
    d.clear()
    print("(%.1f s)" % (time.monotonic() - start))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
