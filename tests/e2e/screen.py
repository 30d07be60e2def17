"""The installer's window on the X display (Xvfb) as the window tests see
it: finding it, its screenshots, real input through the X server, a window
manager, and where its regions lie in a screenshot.

    import screen  # noqa: E402
"""

import contextlib
import os
import re
import subprocess
import time

from product import (ACCENT, ACCENT_LINE, BAR_FILL, CENTRAL_FILL, CENTRAL_MARGIN, HEADER_FILL,
                     TITLE, WHITE)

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
