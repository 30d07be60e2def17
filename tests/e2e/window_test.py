"""The installer window on the real Windows executable under Wine and Xvfb:
it opens at 560 x 470, its four regions have their colours and places, it
cannot be resized or maximized, it writes nothing, and closing it ends the
program with status 0. The screenshot is kept as a test artefact."""

import argparse
import contextlib
import os
import re
import subprocess
import sys
import time

from PIL import Image, ImageChops

sys.path.insert(0, os.path.dirname(__file__))
from common import Checks, Program, fresh_dir  # noqa: E402

TITLE = "Installation de KORVEL 0.8.1"
WIDTH, HEIGHT = 560, 470
WHITE = (255, 255, 255)
ACCENT = (0x1D, 0x4E, 0xD8)
BAR = (0xF4, 0xF4, 0xF4)
CENTRAL = (0xFA, 0xFA, 0xFA)
LABEL = (0x55, 0x5F, 0x6D)
BANNER_W, BANNER_H = 380.0, 380.0 * 282.0 / 900.0


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def find_window(pid, deadline):
    """The X window of the program's top-level window, by process and title."""
    pattern = "^" + re.escape(TITLE) + "$"
    while time.time() < deadline:
        ours = set(xdotool("search", "--pid", str(pid)).split())
        titled = xdotool("search", "--name", pattern).split()
        for wid in titled:
            if not ours or wid in ours:
                return wid
        time.sleep(0.25)
    return None


def geometry(wid):
    out = xdotool("getwindowgeometry", "--shell", wid)
    return {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", out)}


def screenshot(wid, path):
    """The window's pixels (a crop of the root window, where Wine draws)."""
    g = geometry(wid)
    whole = path + ".root.png"
    subprocess.run(["import", "-silent", "-window", "root", whole], check=True)
    box = (g["X"], g["Y"], g["X"] + g["WIDTH"], g["Y"] + g["HEIGHT"])
    shot = Image.open(whole).convert("RGB").crop(box)
    os.remove(whole)
    shot.save(path)
    return shot


def painted(shot):
    """The first frame is on screen: white header, blue line below it."""
    px = shot.load()
    return px[5, 5] == WHITE and any(px[5, y] == ACCENT for y in range(100, 220))


def wait_painted(wid, path, limit=60):
    """The window's screenshot once its first frame is on screen."""
    deadline = time.time() + limit
    shot = screenshot(wid, path)
    while not painted(shot) and time.time() < deadline:
        time.sleep(0.5)
        shot = screenshot(wid, path)
    return shot


@contextlib.contextmanager
def started(prog, cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
    """The installer started in windowed mode; killed on the way out if the
    test left it running."""
    env = dict(os.environ)
    env.pop("KORVEL_SETUP_SANS_FENETRE", None)
    proc = subprocess.Popen(prog.command(), env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=stderr)
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def close_enough(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def banner_box(banner_png):
    """Where the banner's artwork (not its white border) must appear in the
    window: the picture drawn at 380 x 119.07, centred, 16 below the top."""
    art = Image.open(banner_png).convert("RGB")
    bg = Image.new("RGB", art.size, WHITE)
    x0, y0, x1, y1 = ImageChops.difference(art, bg).getbbox()
    sx, sy = BANNER_W / art.width, BANNER_H / art.height
    left = (WIDTH - BANNER_W) / 2
    return (left + x0 * sx, 16 + y0 * sy, left + x1 * sx, 16 + y1 * sy)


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


def check_layout(c, shot, banner_png):
    px = shot.load()
    c.check(shot.size == (WIDTH, HEIGHT), "window is 560 x 470", str(shot.size))

    # Header band and accent line, scanning down the left margin.
    line_top = next((y for y in range(HEIGHT) if px[5, y] == ACCENT), None)
    c.check(line_top is not None, "the accent line is there")
    if line_top is None:
        return
    c.check(abs(line_top - (16 + BANNER_H + 16)) <= 1,
            "header band is the banner plus 16 above and below (151)", str(line_top))
    c.check(all(px[x, y] == WHITE for y in range(line_top) for x in (0, 5, 60, 500, 555, 559)),
            "header band is white")
    c.check(all(px[x, line_top + d] == ACCENT for d in range(3) for x in range(WIDTH)),
            "accent line is #1D4ED8 across the window")
    c.check(px[5, line_top + 3] != ACCENT and px[5, line_top - 1] != ACCENT,
            "accent line is exactly 3 high",
            "%s %s" % (px[5, line_top - 1], px[5, line_top + 3]))

    expected = banner_box(banner_png)
    found = content_box(shot, 0, line_top, WHITE)
    c.check(found is not None and all(abs(f - e) <= 2 for f, e in zip(found, expected)),
            "banner centred at 380 x 119.07, 16 below the top",
            "found %s, expected %s" % (found, tuple(round(v, 1) for v in expected)))

    # Button bar, scanning up from the bottom to the central area's fill (the
    # bar's top row is its thin separator line).
    bar_top = next((y for y in range(HEIGHT - 1, 0, -1) if px[5, y] == CENTRAL), 0) + 1
    bar_height = HEIGHT - bar_top
    c.check(15 + 24 <= bar_height <= 80, "button bar at the bottom fits one row", str(bar_height))
    c.check(all(px[x, HEIGHT - 1] == BAR for x in range(WIDTH)), "button bar is #F4F4F4")
    label = content_box(shot, bar_top + 1, HEIGHT, BAR)
    c.check(label is not None and abs(label[0] - 24) <= 2,
            "version label starts at the bar's left margin", str(label))
    darkest = min((px[x, y] for x in range(20, 200) for y in range(bar_top + 1, HEIGHT)), key=sum)
    c.check(close_enough(darkest, LABEL, 10), "version label in #555F6D", str(darkest))

    # Central area, in its margins (28 left and right, 18 at the top), which
    # no page draws into.
    central = range(line_top + 3, bar_top)
    margins = [(x, y) for y in central for x in list(range(0, 28)) + list(range(WIDTH - 28, WIDTH))]
    margins += [(x, y) for y in range(line_top + 3, line_top + 3 + 18) for x in range(WIDTH)]
    wrong = [(x, y, px[x, y]) for x, y in margins if px[x, y] != CENTRAL]
    c.check(not wrong, "central area is #FAFAFA", str(wrong[:3]))


def check_fixed_size(c, wid):
    """Wine passes the window's style on to the window manager: minimum and
    maximum size equal, and neither resizing nor maximizing offered."""
    out = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"],
                         stdout=subprocess.PIPE, text=True).stdout
    c.check("minimum size: %d by %d" % (WIDTH, HEIGHT) in out and
            "maximum size: %d by %d" % (WIDTH, HEIGHT) in out,
            "size hints fix the size at 560 x 470", out)
    m = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = "
                  r"(0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)", out)
    c.check(m is not None, "window manager hints are set", out)
    if m:
        functions, decorations = int(m.group(2), 16), int(m.group(3), 16)
        resize, minimize, maximize, close = 0x2, 0x8, 0x10, 0x20
        c.check(not functions & resize and not functions & maximize,
                "no resizing and no maximizing", hex(functions))
        c.check(functions & minimize and functions & close, "minimize and close offered",
                hex(functions))
        c.check(not decorations & 0x40 and not decorations & 0x4,
                "no maximize button and no resize handles", hex(decorations))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--runner", default="")
    ap.add_argument("--banner", required=True, help="the banner PNG the build rendered")
    ap.add_argument("--work", required=True)
    ap.add_argument("--artifacts", required=True)
    a = ap.parse_args()
    c = Checks()
    if not os.environ.get("DISPLAY"):
        c.check(False, "a display is needed (scripts/test.sh starts Xvfb)")
        return c.finish()
    prog = Program(os.path.abspath(a.program), a.runner and os.path.abspath(a.runner))
    work = fresh_dir(os.path.join(a.work, "window"))
    os.makedirs(a.artifacts, exist_ok=True)
    out_path, err_path = os.path.join(work, "stdout"), os.path.join(work, "stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err, \
            started(prog, work, out, err) as proc:
        wid = find_window(proc.pid, time.time() + 90)
        c.check(wid is not None, "the window opens with the title " + TITLE)
        if wid is None:
            return c.finish()
        g = geometry(wid)
        c.check((g.get("WIDTH"), g.get("HEIGHT")) == (WIDTH, HEIGHT),
                "inner size 560 x 470", str(g))

        artefact = os.path.join(a.artifacts, "window_start.png")
        shot = wait_painted(wid, artefact)
        print("screenshot: " + artefact)
        check_layout(c, shot, a.banner)
        check_fixed_size(c, wid)
        c.check(os.path.getsize(out_path) == 0, "nothing on standard output while open")

        # The close box's keyboard form.
        xdotool("windowfocus", "--sync", wid)
        xdotool("key", "--window", wid, "alt+F4")
        try:
            status = proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            status = None
        c.check(status == 0, "closing the window ends the program with status 0", str(status))
        with open(out_path, "rb") as f:
            stdout = f.read()
        with open(err_path, "rb") as f:
            stderr = f.read()
        c.check(stdout == b"" and stderr == b"", "nothing written on either stream",
                repr((stdout, stderr)))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
