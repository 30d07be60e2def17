"""The launch of the installed program on the real Windows code, under Wine,
with the stand-in vantorel.exe, which records its current folder and command
line in vantorel_lance.txt."""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from actions_wine import TestPrefix, windows_path  # noqa: E402
from common import Checks, fresh_dir  # noqa: E402

MESSAGE = "KORVEL n'a pas pu être lancé : "


def wait_for_file(path, limit=60):
    """Waits for a file that another program is to write; False if it never comes."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.1)
    return False


def running_programs():
    """Program paths of the running processes (Wine names each by its
    Windows path)."""
    names = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    names.append(f.read().split(b"\0")[0].decode("utf-8", "replace"))
            except OSError:
                pass
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--fake-powershell", required=True)
    ap.add_argument("--stub", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    work = fresh_dir(os.path.join(a.work, "actions-launch"))
    c = Checks()
    runs = []

    with TestPrefix(a.prefix) as prefix:
        def launch(folder, env=None):
            # A file of its own for each run: a started program keeps the
            # driver's output handle.
            runs.append(folder)
            out = os.path.join(work, "driver-%d.out" % len(runs))
            return prefix.run(a.driver, ["launch", folder], work, out, env)

        # Installed in a folder with a space and an apostrophe; the driver
        # runs from another folder. The program then stays running (10
        # minutes) until the prefix is ended.
        folder = os.path.join(work, "Mes logiciels", "L'atelier")
        os.makedirs(folder)
        shutil.copyfile(a.stub, os.path.join(folder, "vantorel.exe"))
        program = windows_path(folder) + "\\vantorel.exe"
        result = launch(windows_path(folder), {"VANTOREL_ATTENDRE_MS": "600000"})
        c.check(result is not None, "the launch returns while the program runs")
        if result is not None:
            c.check(result == (0, "ok\n"), "launch succeeds", repr(result))
        record = os.path.join(folder, "vantorel_lance.txt")
        c.check(wait_for_file(record), "the program started")
        if os.path.exists(record):
            with open(record, "rb") as f:
                lines = f.read().decode("utf-8").split("\r\n")
            c.check(lines[0] == windows_path(folder),
                    "its current folder is the installation folder", lines[0])
            c.check(lines[1] == '"%s"' % program, "no argument", lines[1])
        c.check(program in running_programs(), "the program is still running after the launch")

        # vantorel.exe missing: in a folder that exists, and in one that does not.
        empty = fresh_dir(os.path.join(work, "vide"))
        for folder, expected in [(windows_path(empty), windows_path(empty) + "\\vantorel.exe"),
                                 ("C:\\KORVEL\\", "C:\\KORVEL\\vantorel.exe")]:
            result = launch(folder)
            c.check(result == (1, MESSAGE + expected + "\n"),
                    "%s: missing program gives the message" % folder, repr(result))

    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
