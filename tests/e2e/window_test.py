"""The installer window on the real Windows executable under Wine and Xvfb:
it opens at 560 x 470, its four regions have their colours and places, it
cannot be resized or maximized, it writes nothing, and closing it ends the
program with status 0. The screenshot is kept as a test artefact."""

import os
import re
import subprocess
import sys
import time

from PIL import Image, ImageChops

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
from product import (ACCENT, ACCENT_LINE, BANNER_H, BANNER_W, BAR_FILL, CENTRAL_FILL,  # noqa: E402
                     HEADER_FILL, HEADER_MARGIN, HEIGHT, SECONDARY, WIDTH, hex_colour)
import screen  # noqa: E402

SIZE = "%d x %d" % (WIDTH, HEIGHT)


def banner_box(banner_png):
    """Where the banner's artwork (not its white border) must appear in the
    window: the picture drawn at 380 x 119.07, centred, 16 below the top."""
    art = Image.open(banner_png).convert("RGB")
    bg = Image.new("RGB", art.size, HEADER_FILL)
    x0, y0, x1, y1 = ImageChops.difference(art, bg).getbbox()
    sx, sy = BANNER_W / art.width, BANNER_H / art.height
    left = (WIDTH - BANNER_W) / 2
    top = HEADER_MARGIN[1]
    return (left + x0 * sx, top + y0 * sy, left + x1 * sx, top + y1 * sy)


def check_layout(c, shot, banner_png):
    px = shot.load()
    c.check(shot.size == (WIDTH, HEIGHT), "window is " + SIZE, str(shot.size))

    # Header band and accent line, scanning down the left margin.
    line_top = screen.accent_line_top(shot)
    c.check(line_top is not None, "the accent line is there")
    if line_top is None:
        return
    band = HEADER_MARGIN[1] + BANNER_H + HEADER_MARGIN[1]
    c.check(abs(line_top - band) <= 1,
            "header band is the banner plus %d above and below (%d)" % (HEADER_MARGIN[1], band),
            str(line_top))
    c.check(all(px[x, y] == HEADER_FILL for y in range(line_top)
                for x in (0, 5, 60, 500, WIDTH - 5, WIDTH - 1)),
            "header band is " + hex_colour(HEADER_FILL))
    c.check(all(px[x, line_top + d] == ACCENT for d in range(ACCENT_LINE) for x in range(WIDTH)),
            "accent line is %s across the window" % hex_colour(ACCENT))
    c.check(px[5, line_top + ACCENT_LINE] != ACCENT and px[5, line_top - 1] != ACCENT,
            "accent line is exactly %d high" % ACCENT_LINE,
            "%s %s" % (px[5, line_top - 1], px[5, line_top + ACCENT_LINE]))

    expected = banner_box(banner_png)
    found = screen.content_box(shot, 0, line_top, HEADER_FILL)
    c.check(found is not None and all(abs(f - e) <= 2 for f, e in zip(found, expected)),
            "banner centred at %g x %.2f, %d below the top" % (BANNER_W, BANNER_H, HEADER_MARGIN[1]),
            "found %s, expected %s" % (found, tuple(round(v, 1) for v in expected)))

    # Button bar, scanning up from the bottom to the central area's fill (the
    # bar's top row is its thin separator line).
    bar_top = screen.bar_top(shot)
    bar_height = HEIGHT - bar_top
    c.check(15 + 24 <= bar_height <= 80, "button bar at the bottom fits one row", str(bar_height))
    c.check(all(px[x, HEIGHT - 1] == BAR_FILL for x in range(WIDTH)),
            "button bar is " + hex_colour(BAR_FILL))
    label = screen.content_box(shot, bar_top + 1, HEIGHT, BAR_FILL)
    c.check(label is not None and abs(label[0] - p.BAR_MARGIN[0]) <= 2,
            "version label starts at the bar's left margin", str(label))
    darkest = min((px[x, y] for x in range(20, 200) for y in range(bar_top + 1, HEIGHT)), key=sum)
    c.check(screen.near(darkest, SECONDARY, 10), "version label in " + hex_colour(SECONDARY),
            str(darkest))

    # Central area, in its margins (28 left and right, 18 at the top), which
    # no page draws into.
    side, above = p.CENTRAL_MARGIN
    central = range(line_top + ACCENT_LINE, bar_top)
    margins = [(x, y) for y in central
               for x in list(range(0, side)) + list(range(WIDTH - side, WIDTH))]
    margins += [(x, y) for y in range(line_top + ACCENT_LINE, line_top + ACCENT_LINE + above)
                for x in range(WIDTH)]
    wrong = [(x, y, px[x, y]) for x, y in margins if px[x, y] != CENTRAL_FILL]
    c.check(not wrong, "central area is " + hex_colour(CENTRAL_FILL), str(wrong[:3]))


def check_fixed_size(c, wid):
    """Wine passes the window's style on to the window manager: minimum and
    maximum size equal, and neither resizing nor maximizing offered."""
    out = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"],
                         stdout=subprocess.PIPE, text=True).stdout
    c.check("minimum size: %d by %d" % (WIDTH, HEIGHT) in out and
            "maximum size: %d by %d" % (WIDTH, HEIGHT) in out,
            "size hints fix the size at " + SIZE, out)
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
    a = h.arguments("program", "runner", "work", "artifacts",
                    banner="the banner PNG the build rendered")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    prog = h.Program(a.program, a.runner)
    work = h.fresh_dir(os.path.join(a.work, "window"))
    os.makedirs(a.artifacts, exist_ok=True)
    out_path, err_path = os.path.join(work, "stdout"), os.path.join(work, "stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err, \
            prog.windowed(work, stdout=out, stderr=err) as proc:
        wid = screen.find_window(proc.pid, time.time() + 90)
        c.check(wid is not None, "the window opens with the title " + p.TITLE)
        if wid is None:
            return c.finish()
        g = screen.geometry(wid)
        c.check((g.get("WIDTH"), g.get("HEIGHT")) == (WIDTH, HEIGHT), "inner size " + SIZE, str(g))

        artefact = os.path.join(a.artifacts, "window_start.png")
        shot = screen.wait_painted(wid, artefact)
        print("screenshot: " + artefact)
        check_layout(c, shot, a.banner)
        check_fixed_size(c, wid)
        c.check(os.path.getsize(out_path) == 0, "nothing on standard output while open")

        screen.close_box(wid)
        status = h.wait_exit(proc)
        c.check(status == 0, "closing the window ends the program with status 0", str(status))
        stdout, stderr = h.read(out_path), h.read(err_path)
        c.check(stdout == b"" and stderr == b"", "nothing written on either stream",
                repr((stdout, stderr)))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
