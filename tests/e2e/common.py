"""Shared helpers of the end-to-end tests: running the installer natively or
under Wine, and naming Linux paths the way the Windows program sees them."""

import os
import shutil
import subprocess


class Program:
    def __init__(self, path, runner):
        self.path = path
        self.runner = runner or None

    @property
    def windows(self):
        return self.runner is not None

    def os_path(self, linux_path):
        """The path as the program under test names it."""
        if self.windows:
            return "Z:" + os.path.abspath(linux_path).replace("/", "\\")
        return os.path.abspath(linux_path)

    def command(self, exe=None):
        exe = exe or self.path
        return [self.runner, exe] if self.windows else [exe]

    def run(self, env_extra=None, cwd=None, args=(), timeout=300, unset=()):
        env = dict(os.environ)
        for name in unset:
            env.pop(name, None)
        env.update(env_extra or {})
        return subprocess.run(self.command() + list(args), env=env, cwd=cwd,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, timeout=timeout)


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def tree(root):
    """Relative paths of everything below root, sorted."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            found.append(os.path.relpath(os.path.join(dirpath, name), root))
    return sorted(found)


class Checks:
    """Counts checks and keeps going after a failure, so one run shows all."""

    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, cond, what, detail=""):
        if cond:
            self.passed += 1
            print("ok   " + what)
        else:
            self.failed += 1
            print("FAIL " + what + ("\n     " + detail if detail else ""))

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0
