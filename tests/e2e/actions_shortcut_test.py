"""The desktop shortcut action on the real Windows code, under Wine, in a
prefix of the tests' own whose PowerShell is a fake that records the command
line it receives and ends with a chosen code."""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import windows_path  # noqa: E402
import product as p  # noqa: E402

MESSAGE = "Le raccourci sur le bureau n'a pas pu être créé."

# Wine's system folder, where PowerShell runs (never the installer's current
# folder, often a downloads folder).
SYSTEM_FOLDER = "C:\\windows\\system32"

# Folder text, program path and working folder as they must appear in the
# script (single quotes doubled).
CASES = [
    ("C:\\KORVEL", "C:\\KORVEL\\vantorel.exe", "C:\\KORVEL"),
    ("C:\\KORVEL\\", "C:\\KORVEL\\vantorel.exe", "C:\\KORVEL\\"),
    ("C:\\Mes projets\\L'atelier", "C:\\Mes projets\\L''atelier\\vantorel.exe",
     "C:\\Mes projets\\L''atelier"),
    ("D:\\Bureau d'études\\L\u2019atelier",
     "D:\\Bureau d''études\\L\u2019\u2019atelier\\vantorel.exe",
     "D:\\Bureau d''études\\L\u2019\u2019atelier"),
]


def main():
    a = h.arguments("driver", "fake-powershell", "stub", "prefix", "work")
    work = h.fresh_dir(os.path.join(a.work, "actions-shortcut"))
    log = os.path.join(work, "powershell.log")
    out = os.path.join(work, "driver.out")
    c = h.Checks()

    with h.WinePrefix(a.prefix) as prefix:
        # After the prefix has started: an update of the prefix by Wine would
        # put its own PowerShell back.
        prefix.install_fake_powershell(a.fake_powershell)

        def shortcut(folder, code="0", driver=a.driver, cwd=work):
            if os.path.exists(log):
                os.remove(log)
            env = {"KORVEL_TEST_POWERSHELL_LOG": windows_path(log),
                   "KORVEL_TEST_POWERSHELL_EXIT": code}
            return prefix.program(driver).run_logged(["shortcut", folder], cwd, out, env)

        for folder, target, working in CASES:
            status, output = shortcut(folder)
            c.check(os.path.exists(log), "%s: the fake PowerShell ran" % folder)
            if not os.path.exists(log):
                continue
            recorded = h.read(log).decode("utf-8").split("\n")
            expected = p.shortcut_command_line(target, working)
            c.check(recorded[0] == expected, "%s: exact command line" % folder,
                    "got      %r\nexpected %r" % (recorded[0], expected))
            c.check(recorded[1] == SYSTEM_FOLDER,
                    "%s: PowerShell runs in the system folder" % folder, recorded[1])
            c.check(status == 0 and output.endswith("\nok\n"),
                    "%s: exit code 0 is success" % folder, "%d %r" % (status, output))
            c.check(output.startswith("faux powershell\n"),
                    "%s: PowerShell writes to the installer's standard output" % folder,
                    repr(output))

        # A relative folder is taken from the installer's current folder, and
        # PowerShell, which runs elsewhere, is given it in full.
        status, output = shortcut("KORVEL")
        recorded = h.read(log).decode("utf-8").split("\n")[0] if os.path.exists(log) else ""
        installed = windows_path(work).replace("'", "''") + "\\KORVEL"
        expected = p.shortcut_command_line(installed + "\\" + p.PROGRAM_FILE, installed)
        c.check(status == 0 and recorded == expected,
                "relative folder: the shortcut names it in full",
                "got      %r\nexpected %r" % (recorded, expected))

        # A deep installation folder: a shortcut holds MAX_PATH characters,
        # so its target and working folder are given by their short names;
        # one too deep even for those fails without starting PowerShell.
        deep = h.deep_folder(work, 12)
        shutil.copyfile(a.stub, os.path.join(deep, p.PROGRAM_FILE))
        status, output = shortcut(windows_path(deep))
        recorded = h.read(log).decode("utf-8").split("\n")[0] if os.path.exists(log) else ""
        paths = re.findall(r"\$s\.(?:TargetPath|WorkingDirectory)='([^']*)'", recorded)
        c.check(status == 0 and len(paths) == 2 and paths[0] == paths[1] + "\\" + p.PROGRAM_FILE
                and len(paths[0]) < 260 and "~" in paths[1],
                "deep folder: the shortcut names it by its short names", "%r %r" % (output, paths))
        deeper = h.deep_folder(work, 40)
        shutil.copyfile(a.stub, os.path.join(deeper, p.PROGRAM_FILE))
        status, output = shortcut(windows_path(deeper))
        c.check(status == 1 and output == MESSAGE + "\n" and not os.path.exists(log),
                "too deep even for short names: the message, PowerShell not started",
                "%d %r" % (status, output))

        status, output = shortcut("C:\\KORVEL", code="1")
        c.check(os.path.exists(log), "exit code 1: the fake PowerShell ran")
        c.check(status == 1 and output == "faux powershell\n" + MESSAGE + "\n",
                "exit code 1 gives the message", "%d %r" % (status, output))

        # PowerShell absent from the system folder, while a powershell.exe
        # lies beside the installer and another in its current folder, as in
        # a downloads folder: neither may run.
        prefix.remove_powershell()
        planted = h.fresh_dir(os.path.join(work, "telechargements"))
        driver_copy = os.path.join(planted, "KORVEL_Setup.exe")
        shutil.copyfile(a.driver, driver_copy)
        shutil.copyfile(a.fake_powershell, os.path.join(planted, "powershell.exe"))
        current = h.fresh_dir(os.path.join(work, "courant"))
        shutil.copyfile(a.fake_powershell, os.path.join(current, "powershell.exe"))
        status, output = shortcut("C:\\KORVEL", driver=driver_copy, cwd=current)
        c.check(status == 1 and output == MESSAGE + "\n", "absent PowerShell gives the message",
                "%d %r" % (status, output))
        c.check(not os.path.exists(log), "no powershell.exe of the downloads folder ran")
        prefix.install_fake_powershell(a.fake_powershell)

    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
