"""A Wine prefix of the post-installation tests' own, apart from the
project's: these tests put a fake PowerShell in place of the system's, and
end every program of the prefix when they are done."""

import os
import shutil
import subprocess

WINE = "/usr/lib/wine/wine64"


def windows_path(linux_path):
    """A Linux path as Windows programs under Wine name it."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


class TestPrefix:
    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.env = dict(os.environ)
        # UTF-8 locale: the folders' accents and typographic quotes reach the
        # Windows programs unchanged.
        self.env.update(WINEPREFIX=self.path, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")

    def _quiet(self, command, timeout):
        subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=timeout)

    def __enter__(self):
        # Made once (about 11 s) and kept in the build folder.
        if not os.path.exists(os.path.join(self.path, "system.reg")):
            self._quiet([WINE, "wineboot", "-i"], 600)
            self._quiet(["wineserver", "-w"], 120)
        # Fails harmlessly when a server of this prefix is already running
        # (left by an interrupted run): it is ended at the close all the same.
        subprocess.run(["wineserver", "-p"], env=self.env, stderr=subprocess.DEVNULL)
        # Wine's background services inherit the streams of the first
        # program; they get none, or a later pipe would never close.
        self._quiet([WINE, "cmd", "/c", "exit"], 300)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env)
        subprocess.run(["wineserver", "-w"], env=self.env)
        return False

    @property
    def powershell(self):
        """Where the installer looks for Windows PowerShell (Linux path)."""
        return os.path.join(self.path, "drive_c", "windows", "system32",
                            "WindowsPowerShell", "v1.0", "powershell.exe")

    def install_fake_powershell(self, fake):
        shutil.copyfile(fake, self.powershell)

    def remove_powershell(self):
        if os.path.exists(self.powershell):
            os.remove(self.powershell)

    def run(self, exe, args, cwd, out_path, env_extra=None, timeout=120):
        """Runs a Windows program with its output in a file (a program it
        starts may hold its standard handles long after it has ended).
        Returns the exit status and the output, or None when the program did
        not end within `timeout` seconds."""
        env = dict(self.env)
        env.update(env_extra or {})
        with open(out_path, "wb") as out:
            try:
                r = subprocess.run([WINE, exe] + list(args), cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, timeout=timeout)
            except subprocess.TimeoutExpired:
                return None
        with open(out_path, "rb") as f:
            return r.returncode, f.read().decode("utf-8", "replace")
