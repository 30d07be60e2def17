"""What the end-to-end tests share: their arguments and the display check,
the product's facts (title, palette, sizes, file names), running the installer
natively or under Wine, a Wine prefix of the tests' own, naming Linux paths
the way Windows programs see them, the shortcut's PowerShell command line,
and the installer's window (finding it, screenshots, input, and the places
of its regions found in a screenshot).

A test script imports it from its own folder:
    sys.path.insert(0, os.path.dirname(__file__))
    import harness as h  # noqa: E402
"""

import argparse
import ast
import contextlib
import os
import re
import shutil
import subprocess
import time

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


def arguments(*names, **extra):
    """Parses the command line: the common options in `names`, plus the
    test's own, each given as name="what it names" (all paths, required)."""
    ap = argparse.ArgumentParser()
    specs = [(n, OPTIONS[n]) for n in names] + [(n.replace("_", "-"), t) for n, t in extra.items()]
    for name, what in specs:
        if name == "runner":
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


def wait_for_file(path, limit=60, step=0.1):
    """Waits for a file that another program is to write; False if it never comes."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(step)
    return os.path.exists(path)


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


# ---------------------------------------------------------------------------
# The product's facts, read where the product declares them, so that the
# tests follow the product's own values rather than copies of them.

def _arithmetic(text):
    """The value of plain arithmetic on numbers, such as 380.0 * 282.0 / 900.0."""
    operators = {ast.Add: lambda a, b: a + b, ast.Sub: lambda a, b: a - b,
                 ast.Mult: lambda a, b: a * b, ast.Div: lambda a, b: a / b}

    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return node.value
        if isinstance(node, ast.BinOp) and type(node.op) in operators:
            return operators[type(node.op)](value(node.left), value(node.right))
        raise ValueError("not plain arithmetic: " + text)

    return value(ast.parse(text.strip(), mode="eval").body)


def _declarations():
    """Constants declared in the product's headers and sources: colours
    written rgb(0xRRGGBB) as (r, g, b), floats (plain arithmetic) and pairs
    of floats (ImVec2)."""
    colours, numbers = {}, {}
    for top in os.listdir(SOURCE):
        if top in ("build", "tests", "bench", "tools") or top.startswith("."):
            continue
        for dirpath, _, filenames in os.walk(os.path.join(SOURCE, top)):
            for name in filenames:
                if not name.endswith((".h", ".cpp")):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for key, hexa in re.findall(r"\b(k\w+)\s*=\s*rgb\(0x([0-9A-Fa-f]{6})\)", text):
                    colours.setdefault(key, set()).add(tuple(bytes.fromhex(hexa)))
                for key, expr in re.findall(r"constexpr\s+float\s+(k\w+)\s*=\s*([0-9.f*/+\- ]+);",
                                            text):
                    numbers.setdefault(key, set()).add(_arithmetic(expr.replace("f", "")))
                for key, x, y in re.findall(r"const\s+ImVec2\s+(k\w+)\s*\{\s*([0-9.]+)f?\s*,"
                                            r"\s*([0-9.]+)f?\s*\}", text):
                    numbers.setdefault(key, set()).add((float(x), float(y)))
    return colours, numbers


def _one(table, key):
    values = table.get(key, set())
    if len(values) != 1:
        raise LookupError("the product declares %s %s" % (key, "nowhere" if not values
                                                          else "with different values"))
    return next(iter(values))


def _version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\w+\s+VERSION\s+([0-9.]+)", f.read()).group(1)


_colours, _numbers = _declarations()

VERSION = _version()
TITLE = "Installation de KORVEL " + VERSION
WIDTH = int(_one(_numbers, "kInnerWidth"))
HEIGHT = int(_one(_numbers, "kInnerHeight"))
BANNER_W = _one(_numbers, "kBannerWidth")
BANNER_H = _one(_numbers, "kBannerHeight")

WHITE = (255, 255, 255)
ACCENT = _one(_colours, "kAccent")
SECONDARY = _one(_colours, "kSecondaryText")
SUCCESS = _one(_colours, "kSuccess")
FAILURE = _one(_colours, "kFailure")
HEADER_FILL = _one(_colours, "kHeaderFill")
BAR_FILL = _one(_colours, "kButtonBarFill")
CENTRAL_FILL = _one(_colours, "kCentralFill")
# The one-pixel edge of the folder field, the checkboxes and the progress bar.
CONTROL_BORDER = _one(_colours, "kControlBorder")

# Sizes in pixels at scale 1: the frame's margins (x, y) around the header's
# banner, the button bar's content and the central area's content; the
# accent line's height; the room the folder field leaves on its right for
# the browse button; the width of a note's accent bar.
HEADER_MARGIN = tuple(int(v) for v in _one(_numbers, "kHeaderMargin"))
BAR_MARGIN = tuple(int(v) for v in _one(_numbers, "kButtonBarMargin"))
CENTRAL_MARGIN = tuple(int(v) for v in _one(_numbers, "kCentralMargin"))
ACCENT_LINE = int(_one(_numbers, "kAccentLineHeight"))
BROWSE_ROOM = int(_one(_numbers, "kBrowseRoom"))
NOTE_BAR = int(_one(_numbers, "kNoteBarWidth"))


def hex_colour(rgb):
    return "#%02X%02X%02X" % rgb


# Unattended mode, the installed program and what the stand-in one writes
# when it starts (its current folder, then its command line).
UNATTENDED = "KORVEL_SETUP_SANS_FENETRE"
PROGRAM_FILE = "vantorel.exe"
LAUNCH_RECORD = "vantorel_lance.txt"

# The stand-in product the build packs: its files, their size, and how many
# of them are symbol files.
SAMPLE_FILES = 420
SAMPLE_BYTES = 89457657
SAMPLE_SYMBOLS = 366


def summary(written, kept):
    """The unattended installation's line on success."""
    return "%d fichiers écrits, %d symboles conservés\n" % (written, kept)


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


# ---------------------------------------------------------------------------
# The shortcut's PowerShell command line

POWERSHELL = r"C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe"
SHORTCUT_NAME = "KORVEL - Vantorel"
_SHORTCUT_SCRIPT = ("$s=(New-Object -ComObject WScript.Shell).CreateShortcut("
                    "[Environment]::GetFolderPath('Desktop')+'\\{}.lnk');"
                    "$s.TargetPath='{}';$s.WorkingDirectory='{}';$s.Description='{}';$s.Save()")


def shortcut_command_line(target, working):
    """The command line PowerShell must receive for a shortcut to `target`
    starting in `working` (both as they stand in the script: single quotes
    doubled)."""
    script = _SHORTCUT_SCRIPT.format(SHORTCUT_NAME, target, working, SHORTCUT_NAME)
    return '"%s" -NoProfile -NonInteractive -Command "%s"' % (POWERSHELL, script)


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


# ---------------------------------------------------------------------------
# The installer's window under Xvfb

def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def find_windows(title):
    """X windows with exactly this title."""
    return xdotool("search", "--name", "^" + re.escape(title) + "$").split()


def find_window(pid, deadline, title=TITLE):
    """The X window of the program's top-level window, by process and title."""
    while time.time() < deadline:
        ours = set(xdotool("search", "--pid", pid).split())
        for wid in find_windows(title):
            if not ours or wid in ours:
                return wid
        time.sleep(0.25)
    return None


def geometry(wid):
    """The window's place on the screen and its size, as X, Y, WIDTH and
    HEIGHT. Read with xwininfo: xdotool counts a window manager's frame
    twice."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    names = {"Absolute upper-left X": "X", "Absolute upper-left Y": "Y", "Width": "WIDTH",
             "Height": "HEIGHT"}
    return {names[k]: int(v) for k, v in re.findall(r"^\s*([\w -]+):\s+(-?\d+)$", out, re.M)
            if k in names}


def screenshot(wid, path):
    """The window's pixels (a crop of the root window, where Wine draws),
    saved at `path`."""
    from PIL import Image
    g = geometry(wid)
    whole = path + ".root.png"
    subprocess.run(["import", "-silent", "-window", "root", whole], check=True)
    box = (g["X"], g["Y"], g["X"] + g["WIDTH"], g["Y"] + g["HEIGHT"])
    shot = Image.open(whole).convert("RGB").crop(box)
    os.remove(whole)
    shot.save(path)
    return shot


def painted(shot):
    """The first frame is on screen: header fill, accent line below it."""
    px = shot.load()
    return px[5, 5] == HEADER_FILL and any(px[5, y] == ACCENT for y in range(100, 220))


def wait_painted(wid, path, limit=180):
    """The window's screenshot once its first frame is on screen. The first
    frame compiles the shaders and the software Vulkan driver's pipelines,
    which on a machine busy with other work has taken more than a minute."""
    deadline = time.time() + limit
    shot = screenshot(wid, path)
    while not painted(shot) and time.time() < deadline:
        time.sleep(0.5)
        shot = screenshot(wid, path)
    return shot


def settled(wid, path, limit=30):
    """A screenshot once the window has caught up with its input: two
    pictures in a row are the same (a loaded machine draws what it was sent
    some time after xdotool sent it)."""
    end = time.time() + limit
    last = screenshot(wid, path)
    while time.time() < end:
        time.sleep(0.5)
        image = screenshot(wid, path)
        if image.tobytes() == last.tobytes():
            return image
        last = image
    return last


@contextlib.contextmanager
def window_manager():
    """A window manager (openbox) on the display for the length of the block,
    for tests that minimise, restore and raise windows as a user does. It
    takes the windows that open after it."""
    proc = subprocess.Popen(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        end = time.time() + 30
        while time.time() < end and "window id" not in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, text=True).stdout:
            time.sleep(0.1)
        yield proc
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def close_box(wid):
    """The close box's keyboard form, handled by the system."""
    xdotool("windowfocus", "--sync", wid)
    xdotool("key", "--window", wid, "alt+F4")


class Xdo:
    """Real input through the X server's test extension, as a user's. Each
    button and key is held for a tenth of a second, as a hand does: the
    toolkit's Windows back-end reads buttons and keys as states once per
    frame, and a press and release that both arrive between two frames go
    unseen."""

    HOLD = "0.1"

    def __init__(self, wid):
        self.wid = wid

    def run(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def click(self, x, y):
        """A click of the primary button at x, y in the window."""
        self.run("mousemove", "--window", self.wid, "--sync", x, y)
        time.sleep(0.2)
        self.run("mousedown", 1, "sleep", self.HOLD, "mouseup", 1)
        time.sleep(0.3)

    def keys(self, *keys):
        self.run("windowfocus", "--sync", self.wid)
        for k in keys:
            self.run("keydown", k, "sleep", self.HOLD, "keyup", k)
            time.sleep(0.2)

    def type(self, text):
        self.run("windowfocus", "--sync", self.wid)
        self.run("type", "--delay", "30", text)
        time.sleep(0.3)

    def close_box(self):
        close_box(self.wid)

    def park(self):
        """The pointer away from every widget, so no hover colours a shot."""
        self.run("mousemove", "--window", self.wid, "--sync", 300, 60)
        time.sleep(0.3)


# ---------------------------------------------------------------------------
# The window as a screen reader reads it

# The system's double-click time, Windows' default and Wine's, in seconds:
# the window ignores a press that comes sooner than this after its page
# changed.
DOUBLE_CLICK_TIME = 0.5


def _unescape(text):
    """A text of the client's lines, its backslashes, line breaks and tabs
    restored."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


class Control:
    """One child of the window's accessible tree: its id, role ("text",
    "graphic", "field", "button", "checkbox", "progressbar"), name, value,
    states (a set of words: "focused", "checked", "default", "unavailable",
    ...), rectangle on the screen (x, y, width, height) and default action."""

    def __init__(self, line):
        parts = line.split("\t")
        parts += [""] * (7 - len(parts))
        self.id = int(parts[0])
        self.role = parts[1]
        self.name = _unescape(parts[2])
        self.value = _unescape(parts[3])
        self.states = set(parts[4].split())
        self.rect = tuple(int(v) for v in parts[5].split(",")) if parts[5] else (0, 0, 0, 0)
        self.action = parts[6]

    def __repr__(self):
        return "%s %r %r %s" % (self.role, self.name, self.value, sorted(self.states))


class Tree:
    """The window's accessible tree at one moment: the client area and its
    children in reading order, and the id of the child with the focus."""

    def __init__(self, lines):
        rows = [l for l in lines if l and not l.startswith("focus\t")]
        self.client = Control(rows[0]) if rows else None
        self.children = [Control(l) for l in rows[1:]]
        focus = [l.split("\t")[1] for l in lines if l.startswith("focus\t")]
        self.focus = int(focus[0]) if focus and focus[0].isdigit() else None

    def find(self, role, name=None):
        """The first child of `role` (and `name`), or None."""
        return next((c for c in self.children
                     if c.role == role and (name is None or c.name == name)), None)

    def names(self, role):
        return [c.name for c in self.children if c.role == role]

    def focused(self):
        return next((c for c in self.children if c.id == self.focus), None)

    def box(self, control):
        """`control`'s rectangle (x0, y0, x1, y1) in the window's client
        area (the X window's coordinates, those of a screenshot)."""
        x, y, w, hgt = control.rect
        x0, y0 = x - self.client.rect[0], y - self.client.rect[1]
        return (x0, y0, x0 + w, y0 + hgt)

    def where(self, control):
        """The middle of `control` in the window's client area."""
        x0, y0, x1, y1 = self.box(control)
        return ((x0 + x1) // 2, (y0 + y1) // 2)

    def __repr__(self):
        return "\n".join(repr(c) for c in self.children)


class Reader:
    """The installer's window read and driven as a screen reader does,
    through the tests' accessibility client run the way the installer is."""

    def __init__(self, program):
        self.program = program

    def call(self, *args, timeout=30):
        r = self.program.run(args=[str(a) for a in args], timeout=timeout)
        return r.returncode, r.stdout.decode("utf-8", "replace").splitlines()

    def tree(self):
        """The tree now, or None when the window cannot be read."""
        status, lines = self.call("tree")
        return Tree(lines) if status == 0 else None

    def wait(self, test, limit=60, step=0.2):
        """Trees until test(tree) holds; the last tree read (None if none)."""
        end = time.time() + limit
        tree = None
        while True:
            t = self.tree()
            tree = t or tree
            try:
                holds = t is not None and test(t)
            except (AttributeError, TypeError):  # a control the test reads is not there yet
                holds = False
            if holds:
                return t
            if time.time() > end:
                return tree
            time.sleep(step)

    def find(self, role, name=None, limit=30):
        """The tree once it holds a child of `role` (and `name`), and that
        child; (last tree, None) when it does not come within `limit`."""
        t = self.wait(lambda t: t.find(role, name) is not None, limit)
        return t, (t.find(role, name) if t else None)

    def do(self, role, name):
        """The child's default action: True when the window took it."""
        return self.call("do", role, name)[0] == 0

    def set(self, name, text):
        """The field `name`'s value: True when the window took it."""
        return self.call("set", name, text)[0] == 0

    def focus(self, role, name):
        return self.call("focus", role, name)[0] == 0

    @contextlib.contextmanager
    def events(self, seconds, path):
        """Records the window's events in `path` for up to `seconds` while
        the block runs; yields a function that returns the lines so far."""
        with open(path, "wb") as out:
            proc = self.program.start(os.path.dirname(path), args=["events", str(seconds)],
                                      stdout=out)
            try:
                wait_for_text(path, "watching")
                yield lambda: read(path).decode("utf-8", "replace").splitlines()
            finally:
                # The client ends when the window is gone.
                wait_exit(proc, 10)
                stop(proc)


def wait_for_text(path, text, limit=30):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path) and text.encode() in read(path):
            return True
        time.sleep(0.1)
    return False


# ---------------------------------------------------------------------------
# Reading a screenshot of the window

def near(a, b, tolerance=8):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def contrast(a, b):
    """The WCAG 2.1 contrast ratio of two opaque colours (r, g, b), from
    their relative luminance: 1 for equal colours, 21 for black on white."""
    def luminance(rgb):
        def channel(v):
            s = v / 255.0
            return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4
        r, g, b = (channel(v) for v in rgb[:3])
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def blend(colour, background, alpha):
    """`colour` drawn at `alpha` over `background`."""
    return tuple(round(c * alpha + b * (1 - alpha)) for c, b in zip(colour, background))


def pixels_like(shot, colour, box, tolerance=8):
    """How many pixels in box (x0, y0, x1, y1) are within tolerance of colour."""
    px = shot.load()
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if near(px[x, y], colour, tolerance))


def content_box(shot, top, bottom, background):
    """Bounding box of pixels that differ from `background` in rows [top, bottom)."""
    px = shot.load()
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(shot.width):
            if px[x, y] != background:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def runs_of(rows):
    """Consecutive numbers grouped as [first, last + 1]."""
    runs = []
    for y in rows:
        if runs and y == runs[-1][1]:
            runs[-1][1] = y + 1
        else:
            runs.append([y, y + 1])
    return runs


def accent_line_top(shot):
    """The accent line's first row, down the left margin; None without one."""
    px = shot.load()
    return next((y for y in range(shot.height) if px[5, y] == ACCENT), None)


def bar_top(shot):
    """The button bar's first row (its thin separator line), up from the
    bottom to the central area's fill."""
    px = shot.load()
    return next((y for y in range(shot.height - 1, 0, -1) if px[5, y] == CENTRAL_FILL), 0) + 1


class Layout:
    """Where the window's regions are in a screenshot: the central area's
    content box (left, top, right) inside its margins, and the row through
    the middle of the button bar's buttons."""

    def __init__(self, shot):
        line = accent_line_top(shot)
        self.found = line is not None
        self.left = CENTRAL_MARGIN[0]
        self.right = shot.width - CENTRAL_MARGIN[0]
        self.top = (line or 0) + ACCENT_LINE + CENTRAL_MARGIN[1]
        self.bar_top = bar_top(shot)
        self.bar_row = (self.bar_top + 1 + shot.height) // 2


def boxes_on_row(shot, y, background, x0, x1):
    """(start, end) of each run of pixels other than `background` on row y
    between columns x0 and x1, from the left."""
    px = shot.load()
    return [tuple(r) for r in runs_of(x for x in range(x0, x1) if px[x, y] != background)]


def folder_field(shot, layout):
    """The folder field's box (x0, y0, x1, y1), or None: the first white box
    at least half as wide as the central area, down from its top. Its top
    rows lie above the typed text."""
    px = shot.load()

    def whites(y):
        return sum(1 for x in range(layout.left, layout.right) if px[x, y] == WHITE)

    rows = range(layout.top, layout.bar_top)
    top = next((y for y in rows if whites(y) * 2 >= layout.right - layout.left), None)
    if top is None:
        return None
    bottom = next((y for y in range(top, layout.bar_top) if whites(y) == 0), layout.bar_top)
    x0, x1 = boxes_on_row(shot, top + 1, CENTRAL_FILL, layout.left, layout.right)[0]
    return (x0, top, x1, bottom)


def button_boxes(shot, layout):
    """The bar's buttons from the right: (x0, x1) of each run of non-bar
    pixels along the bar's middle row, right of the version label."""
    return boxes_on_row(shot, layout.bar_row, BAR_FILL, 201, layout.right + 4)[::-1]
