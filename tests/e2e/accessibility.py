"""The installer's window as a screen reader reads and drives it, through
the tests' accessibility client (tests/e2e_tools/accessibility_client.cpp), run
the way the installer is.

    import accessibility  # noqa: E402
"""

import contextlib
import os
import re
import time

from harness import read, stop, wait_exit, wait_for_text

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
