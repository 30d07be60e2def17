"""The launch of the installed program on the real Windows code, under Wine,
with the stand-in vantorel.exe, which records its current folder and command
line in vantorel_lance.txt."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import windows_path  # noqa: E402
import product as p  # noqa: E402
from product import PROGRAM_FILE  # noqa: E402

MESSAGE = "KORVEL n'a pas pu être lancé : "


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
        # runs from another folder. The program then stays running (10
        # minutes) until the prefix is ended.
        folder = os.path.join(work, "Mes logiciels", "L'atelier")
        os.makedirs(folder)
        shutil.copyfile(a.stub, os.path.join(folder, PROGRAM_FILE))
        program = windows_path(folder) + "\\" + PROGRAM_FILE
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
        c.check(program in running_programs(), "the program is still running after the launch")

        # A deep installation folder: the program starts (by its short names,
        # since a process's current folder holds at most MAX_PATH
        # characters); one too deep even for those fails with the message.
        deep = h.deep_folder(work, 12)
        shutil.copyfile(a.stub, os.path.join(deep, PROGRAM_FILE))
        result = launch(windows_path(deep))
        c.check(result == (0, "ok\n"), "deep folder: launch succeeds", repr(result))
        c.check(h.wait_for_file(os.path.join(deep, p.LAUNCH_RECORD)),
                "deep folder: the program started in its folder")
        if os.path.exists(os.path.join(deep, p.LAUNCH_RECORD)):
            current = h.launch_record(deep)[0]
            c.check(len(current) < 260 and "~" in current,
                    "deep folder: its current folder by its short name", current)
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
