"""What the end-to-end tests share: their arguments and checks, files,
running the installer natively or under Wine, a Wine prefix of a test's own,
and naming Linux paths the way Windows programs see them.

Beside it: product.py, what the installer must show and write (title,
palette, sizes, texts), written there by hand; screen.py, the installer's
window on the X display (finding it, screenshots, input, its regions found
in a screenshot); accessibility.py, the window as a screen reader reads and
drives it.

A test script imports them from its own folder:
    sys.path.insert(0, os.path.dirname(__file__))
    import harness as h  # noqa: E402
    import product as p  # noqa: E402
"""

import argparse
import contextlib
import os
import shutil
import struct
import subprocess
import time
import zlib

from product import LAUNCH_RECORD, UNATTENDED

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# ---------------------------------------------------------------------------
# Arguments and checks

# The options the tests' CMake entries pass, with what they name. Every one
# is a path and made absolute; all but --runner are required when asked for.
OPTIONS = {
    "program": "the installer under test (KORVEL_Setup.exe, or the native program)",
    "runner": "what runs a Windows program (scripts/wine-run); empty for a native one",
    "work": "a scratch folder of the test's own, emptied by the test",
    "artifacts": "where screenshots are kept for people to look at",
    "driver": "the program that calls the post-installation actions",
    "fake-powershell": "the tests' powershell.exe, which records its command line",
    "stub": "the stand-in vantorel.exe",
    "prefix": "a Wine prefix of the test's own",
    "reader": "the tests' accessibility client, which reads the window as a screen reader does",
}


# What tests/CMakeLists.txt gives every test, whether it takes it or not.
GIVEN_TO_ALL = ("program", "runner", "work", "artifacts")


def arguments(*names, **extra):
    """Parses the command line: the common options in `names`, plus the
    test's own, each given as name="what it names" (all paths, required).
    The options every test is given are accepted by all."""
    ap = argparse.ArgumentParser()
    specs = [(n, OPTIONS[n]) for n in names] + [(n.replace("_", "-"), t) for n, t in extra.items()]
    specs += [(n, OPTIONS[n]) for n in GIVEN_TO_ALL if n not in names]
    for name, what in specs:
        if name == "runner" or name not in names and name in GIVEN_TO_ALL:
            ap.add_argument("--" + name, default="", help=what)
        else:
            ap.add_argument("--" + name, required=True, help=what)
    a = ap.parse_args()
    for name, _ in specs:
        attr = name.replace("-", "_")
        value = getattr(a, attr)
        if value:
            setattr(a, attr, os.path.abspath(value))
    return a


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
        return bool(cond)

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def has_display(c):
    """True when an X display is there; otherwise a failed check says so."""
    if os.environ.get("DISPLAY"):
        return True
    c.check(False, "a display is needed (scripts/test.sh starts Xvfb)")
    return False


def window_test_start(folder, **extra):
    """The start of a test of the window: its arguments (the installer, the
    runner, the work and artifacts folders, and `extra`), its checks, and a
    fresh work folder `folder` below the work folder, made with the artifacts
    folder; the folder is None, and a failed check says why, without a
    display."""
    a = arguments("program", "runner", "work", "artifacts", **extra)
    c = Checks()
    if not has_display(c):
        return a, c, None
    work = fresh_dir(os.path.join(a.work, folder))
    os.makedirs(a.artifacts, exist_ok=True)
    return a, c, work


# ---------------------------------------------------------------------------
# Files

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


def files_below(root):
    """Relative paths of the files (not folders) below root, sorted."""
    return [p for p in tree(root) if os.path.isfile(os.path.join(root, p))]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def package_files(package):
    """The files of a package (its file on disk): relative path ("/"
    separated) to contents. Read with Python's own zlib from the layout the
    package has (raw DEFLATE of records: kind 1 byte, 0 for a file and 1 for
    a folder; name length 2 bytes; name; for a file its size, 8 bytes, then
    its contents; little-endian), not with the installer's reader."""
    data = zlib.decompressobj(-15).decompress(read(package))
    files = {}
    at = 0
    while at < len(data):
        kind, length = struct.unpack_from("<BH", data, at)
        name = data[at + 3:at + 3 + length].decode("utf-8")
        at += 3 + length
        if kind == 1:
            continue
        (size,) = struct.unpack_from("<Q", data, at)
        files[name] = data[at + 8:at + 8 + size]
        at += 8 + size
    return files


def cut_files(root, package_contents):
    """The files below `root` whose contents are not the package's file of
    the same path, whole (a file cut in the middle, or not the package's)."""
    return [rel for rel in files_below(root)
            if package_contents.get(rel.replace(os.sep, "/")) != read(os.path.join(root, rel))]


def preload_library(work, name):
    """The library tests/e2e_tools/<name>.c, to be preloaded (LD_PRELOAD)
    into the installer, natively or into Wine running it (Wine writes files
    from its Unix side). Built into `work` with the system's C compiler;
    returns its path and the compiler's output (path None when it failed)."""
    library = os.path.join(work, name + ".so")
    source = os.path.join(SOURCE, "tests", "e2e_tools", name + ".c")
    r = subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-Wall", "-o", library, source, "-ldl"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return (library if r.returncode == 0 else None), r.stdout.decode("utf-8", "replace")


def slow_disk(work):
    """A library that makes the disk slow for the programs it is preloaded
    into: each write of 64 KiB or more waits 20 ms (slow_writes.c), so that
    an installation lasts seconds, vantorel.exe alone about five. As
    preload_library returns it."""
    return preload_library(work, "slow_writes")


def wait_for_file(path, limit=60, step=0.1):
    """Waits for a file that another program is to write; False if it never comes."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(step)
    return os.path.exists(path)


def launch_record(folder, limit=10):
    """The lines the stand-in program wrote when it started in `folder`. The
    program creates the file before it writes it: the lines are read once
    the first has ended (or after `limit` seconds)."""
    path = os.path.join(folder, LAUNCH_RECORD)
    end = time.monotonic() + limit
    text = read(path).decode("utf-8", "replace")
    while "\r\n" not in text and time.monotonic() < end:
        time.sleep(0.1)
        text = read(path).decode("utf-8", "replace")
    return text.split("\r\n")


def wait_for_text(path, text, limit=30):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path) and text.encode() in read(path):
            return True
        time.sleep(0.1)
    return False


def deep_folder(root, levels):
    """A folder `levels` names of 24 characters deep below `root`, made:
    12 make a path longer than MAX_PATH, 40 one longer than MAX_PATH even
    in short (8.3) names."""
    path = os.path.join(root, "profond", *["dossier_au_nom_long_%03d" % i for i in range(levels)])
    os.makedirs(path, exist_ok=True)
    return path


def windows_path(linux_path):
    """A Linux path as Windows programs under Wine name it (drive Z:)."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


def cmake_cache_value(build, name):
    """The value of `name` in the CMake cache of the build folder `build`;
    empty when the cache or the entry is missing."""
    path = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    return ""


# ---------------------------------------------------------------------------
# Running programs

WINE = "/usr/lib/wine/wine64"


class Program:
    """A program under test: run directly, or by `runner` (Wine) for a
    Windows one, in os.environ or in `env`."""

    def __init__(self, path, runner="", env=None):
        self.path = path
        self.runner = runner or None
        self.env = env

    @property
    def windows(self):
        return self.runner is not None

    def other(self, path):
        """Another program run the same way."""
        return Program(path, self.runner, self.env)

    def os_path(self, linux_path):
        """The path as the program under test names it."""
        return windows_path(linux_path) if self.windows else os.path.abspath(linux_path)

    def command(self, args=()):
        return ([self.runner] if self.windows else []) + [self.path] + list(args)

    def environment(self, env_extra=None, unset=()):
        env = dict(self.env if self.env is not None else os.environ)
        for name in unset:
            env.pop(name, None)
        env.update(env_extra or {})
        return env

    def run(self, env_extra=None, cwd=None, args=(), timeout=300, unset=()):
        return subprocess.run(self.command(args), env=self.environment(env_extra, unset),
                              cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, timeout=timeout)

    def run_logged(self, args, cwd, out_path, env_extra=None, timeout=120):
        """Runs with both output streams in a file (a program it starts may
        hold its standard handles long after it has ended). Returns the exit
        status and the output, or None when the program did not end within
        `timeout` seconds."""
        with open(out_path, "wb") as out:
            try:
                r = subprocess.run(self.command(args), cwd=cwd, env=self.environment(env_extra),
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, timeout=timeout)
            except subprocess.TimeoutExpired:
                return None
        return r.returncode, read(out_path).decode("utf-8", "replace")

    def start(self, cwd, args=(), env_extra=None, unset=(), stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL):
        return subprocess.Popen(self.command(args), cwd=cwd, env=self.environment(env_extra, unset),
                                stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)

    @contextlib.contextmanager
    def started(self, cwd, args=(), env_extra=None, unset=(), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL):
        """The program started; killed on the way out if the test left it
        running."""
        proc = self.start(cwd, args, env_extra, unset, stdout, stderr)
        try:
            yield proc
        finally:
            stop(proc)

    def windowed(self, cwd, env_extra=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        """The installer started in windowed mode (see started())."""
        return self.started(cwd, env_extra=env_extra, unset=(UNATTENDED,),
                            stdout=stdout, stderr=stderr)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def wait_exit(proc, limit=60):
    """The exit status, or None when the process is still running after `limit` seconds."""
    try:
        return proc.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        return None


# ---------------------------------------------------------------------------
# Wine

def wine_env(prefix, base=None):
    """The environment of Wine programs in `prefix`: quiet, without the
    .NET and HTML installers' prompts."""
    env = dict(os.environ if base is None else base)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def project_prefix():
    """The prefix scripts/wine-run uses when none is set."""
    return os.environ.get("WINEPREFIX") or os.path.join(SOURCE, "build", "wineprefix")


def _wine_script(function, env):
    """Calls a function of scripts/wine-env.sh, the one place that starts
    and stops Wine, for the prefix `env` names."""
    subprocess.run(["bash", "-c", 'source "$0" && "$1"',
                    os.path.join(SOURCE, "scripts", "wine-env.sh"), function],
                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=900)


class WinePrefix:
    """A Wine prefix of a test's own, apart from the project's: tests that put
    a fake PowerShell in place of the system's use one, and end every program
    of the prefix when they are done. Made once (about 11 s) and kept."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        # UTF-8 locale: the folders' accents and typographic quotes reach the
        # Windows programs unchanged.
        self.env = wine_env(self.path)
        self.env["LC_ALL"] = "C.UTF-8"

    def __enter__(self):
        _wine_script("wine_start", self.env)
        return self

    def __exit__(self, *exc):
        _wine_script("wine_stop", self.env)
        return False

    def program(self, path):
        """A Windows program run in this prefix."""
        return Program(path, WINE, self.env)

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
