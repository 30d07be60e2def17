"""The launch of the installed program on the real Windows code, under Wine,
with the stand-in vantorel.exe, which records its current folder and command
line in vantorel_lance.txt.

Under Wine every process runs elevated, so the launch always goes through the
desktop's shell (Wine's explorer.exe): the program is explorer's child and
gets explorer's environment. Wine starts its explorer with the first program
that needs a desktop (here the driver), which hands it the driver's
environment; a desktop already running keeps its own."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import windows_path  # noqa: E402
import product as p  # noqa: E402
from product import PROGRAM_FILE  # noqa: E402

MESSAGE = "KORVEL n'a pas pu être lancé : "


def running_programs(prefix):
    """Program paths of the running processes of the Wine prefix `prefix`
    (Wine names each by its Windows path); other prefixes' are not looked
    at."""
    names = []
    wanted = ("WINEPREFIX=" + prefix).encode()
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if wanted not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    names.append(f.read().split(b"\0")[0].decode("utf-8", "replace"))
            except OSError:
                pass
    return names


def wait_without_desktop(prefix, limit=20):
    """Waits until no explorer.exe of the prefix runs (the one that starting
    it brings up ends by itself within seconds); False if one stays."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if not any("\\explorer.exe" in name.lower() for name in running_programs(prefix)):
            return True
        time.sleep(0.1)
    return False


def main():
    a = h.arguments("driver", "fake-powershell", "stub", "prefix", "work")
    work = h.fresh_dir(os.path.join(a.work, "actions-launch"))
    c = h.Checks()
    runs = []

    with h.WinePrefix(a.prefix) as prefix:
        driver = prefix.program(a.driver)

        def launch(folder, env=None):
            # A file of its own for each run: a started program keeps the
            # driver's output handle.
            runs.append(folder)
            out = os.path.join(work, "driver-%d.out" % len(runs))
            return driver.run_logged(["launch", folder], work, out, env)

        # Installed in a folder with a space and an apostrophe; the driver
        # runs from another folder.
        folder = os.path.join(work, "Mes logiciels", "L'atelier")
        os.makedirs(folder)
        shutil.copyfile(a.stub, os.path.join(folder, PROGRAM_FILE))
        program = windows_path(folder) + "\\" + PROGRAM_FILE

        # No desktop shell (Wine's explorer.exe kept from starting, as under
        # a service or SYSTEM without the user's desktop): the elevated
        # installer starts nothing and gives the message.
        c.check(wait_without_desktop(prefix.path),
                "no desktop is running before the launch without one")
        result = launch(windows_path(folder),
                        {"WINEDLLOVERRIDES": "explorer.exe=d;mscoree,mshtml="})
        c.check(result == (1, MESSAGE + program + "\n"),
                "no desktop shell: the message", repr(result))
        time.sleep(1)
        c.check(not os.path.exists(os.path.join(folder, p.LAUNCH_RECORD)),
                "no desktop shell: the program was not started")

        # With the desktop: the program then stays running (10 minutes) until
        # the prefix is ended; the variable reaches it through explorer,
        # which the driver starts.
        result = launch(windows_path(folder), {"VANTOREL_ATTENDRE_MS": "600000"})
        c.check(result is not None, "the launch returns while the program runs")
        if result is not None:
            c.check(result == (0, "ok\n"), "launch succeeds", repr(result))
        c.check(h.wait_for_file(os.path.join(folder, p.LAUNCH_RECORD)), "the program started")
        if os.path.exists(os.path.join(folder, p.LAUNCH_RECORD)):
            lines = h.launch_record(folder)
            c.check(lines[0] == windows_path(folder),
                    "its current folder is the installation folder", lines[0])
            c.check(lines[1] == '"%s"' % program, "no argument", lines[1])
        c.check(program in running_programs(prefix.path),
                "the program is still running after the launch")
        out = os.path.join(work, "parent.out")
        parent = driver.run_logged(["parent", PROGRAM_FILE], work, out)
        c.check(parent == (0, "explorer.exe\n"),
                "the elevated installer had the desktop's shell start it", repr(parent))

        # A deep installation folder. A process's current folder holds at most
        # MAX_PATH characters, so the program is given by its short names;
        # one too deep even for those fails with the message before anything
        # is asked of the shell. Wine's explorer cannot start a program in a
        # folder deeper than MAX_PATH even by its short names (its
        # ShellExecute makes the folder its own current folder first, after
        # which Wine's CreateProcessW fails with error 2 or 123), so the short
        # names are shown on the road of an installer that is not elevated,
        # which passes them to CreateProcessW itself.
        deep = h.deep_folder(work, 12)
        shutil.copyfile(a.stub, os.path.join(deep, PROGRAM_FILE))
        out = os.path.join(work, "spawn.out")
        result = driver.run_logged(["spawn", windows_path(deep)], work, out)
        c.check(result == (0, "ok\n"), "deep folder, not elevated: started", repr(result))
        c.check(h.wait_for_file(os.path.join(deep, p.LAUNCH_RECORD)),
                "deep folder, not elevated: the program started in its folder")
        if os.path.exists(os.path.join(deep, p.LAUNCH_RECORD)):
            current = h.launch_record(deep)[0]
            c.check(len(current) < 260 and "~" in current,
                    "deep folder, not elevated: its current folder by its short name", current)
        deeper = h.deep_folder(work, 40)
        shutil.copyfile(a.stub, os.path.join(deeper, PROGRAM_FILE))
        result = launch(windows_path(deeper))
        c.check(result == (1, MESSAGE + windows_path(deeper) + "\\" + PROGRAM_FILE + "\n"),
                "too deep even for short names: the message", repr(result)[:200])

        # vantorel.exe missing: in a folder that exists, and in one that does not.
        empty = h.fresh_dir(os.path.join(work, "vide"))
        for folder, expected in [(windows_path(empty), windows_path(empty) + "\\" + PROGRAM_FILE),
                                 ("C:\\KORVEL\\", "C:\\KORVEL\\" + PROGRAM_FILE)]:
            result = launch(folder)
            c.check(result == (1, MESSAGE + expected + "\n"),
                    "%s: missing program gives the message" % folder, repr(result))

    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
