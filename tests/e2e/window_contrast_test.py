"""The window in Windows' high contrast, on the test build of the Windows
installer (korvel_window_faults.exe) under Wine and Xvfb, in a Wine prefix of
the test's own whose system colours are a high-contrast scheme's. Wine reads
the colours from its registry but always reports high contrast off: the test
build forces it on while a file exists.

- High contrast off: the picture is the real installer's, byte for byte.
- Turned on while the window is open (what the system sends every window
  when it is): the central area and the header band in the window colour,
  the button bar in the button face colour, the accent line in the hot-track
  colour; every text, button and box readable against what lies under it
  (at least 4.5 to 1, measured on the pixels); the field's focus ring in the
  window text colour; the screen reader's tree as before, the banner
  included.
- Turned off again: the picture as before, byte for byte.
- Started in high contrast with a white scheme: the same, in its colours."""

import os
import subprocess
import sys
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import accessibility  # noqa: E402
import screen  # noqa: E402

# Windows' two high-contrast schemes, by the registry's names of the colours.
BLACK = {"Window": (0, 0, 0), "WindowText": (255, 255, 255), "ButtonFace": (0, 0, 0),
         "ButtonText": (255, 255, 255), "Hilight": (26, 235, 255), "HilightText": (0, 0, 0),
         "HotTrackingColor": (255, 255, 0), "GrayText": (63, 242, 63)}
WHITE = {"Window": (255, 255, 255), "WindowText": (0, 0, 0), "ButtonFace": (255, 255, 255),
         "ButtonText": (0, 0, 0), "Hilight": (55, 0, 110), "HilightText": (255, 255, 255),
         "HotTrackingColor": (0, 0, 159), "GrayText": (96, 0, 0)}


def set_scheme(prefix, scheme):
    """The scheme in the prefix's registry, read by Wine's next server."""
    h._wine_script("wine_stop", prefix.env)
    for name, (r, g, b) in scheme.items():
        subprocess.run([h.WINE, "reg", "add", "HKCU\\Control Panel\\Colors", "/v", name, "/t",
                        "REG_SZ", "/d", "%d %d %d" % (r, g, b), "/f"], env=prefix.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=120)
    h._wine_script("wine_stop", prefix.env)
    h._wine_script("wine_start", prefix.env)


def open_window(c, prog, work, env, name):
    proc = prog.start(work, env_extra=env, unset=(h.UNATTENDED,))
    wid = screen.find_window(str(proc.pid), time.time() + 400)
    if not c.check(wid is not None, "%s: the window opens" % name):
        h.stop(proc)
        return proc, None
    screen.wait_painted(wid, os.path.join(work, "first.png"))
    screen.Xdo(wid).park()
    return proc, wid


def tree_view(tree):
    return [(k.role, k.name, k.value, sorted(k.states)) for k in tree.children] if tree else None


def readable(shot, box):
    """The contrast of the box's strongest colour against its commonest."""
    region = shot.crop(box)
    colours = Counter(region.getdata())
    background = colours.most_common(1)[0][0]
    return max(screen.contrast(colour, background) for colour in colours)


def in_contrast(c, shot, tree, scheme, name):
    px = shot.load()
    w, hgt = shot.size
    c.check(px[5, 5] == scheme["Window"], "%s: the header band in the window colour" % name,
            str(px[5, 5]))
    line = next((y for y in range(hgt) if px[5, y] == scheme["HotTrackingColor"]), None)
    c.check(line is not None, "%s: the accent line in the hot-track colour" % name)
    if line is not None:
        below = next((y for y in range(line, hgt) if px[5, y] != scheme["HotTrackingColor"]), hgt)
        c.check(px[5, below + 20] == scheme["Window"],
                "%s: the central area in the window colour" % name, str(px[5, below + 20]))
    c.check(px[5, hgt - 5] == scheme["ButtonFace"],
            "%s: the button bar in the button face colour" % name, str(px[5, hgt - 5]))
    if tree is None:
        c.check(False, "%s: the window's tree is read" % name)
        return
    weak = []
    for control in tree.children:
        if control.role in ("text", "graphic", "button", "checkbox", "field"):
            ratio = readable(shot, tree.box(control))
            if ratio < 4.5:
                weak.append("%s %r: %.2f" % (control.role, control.name, ratio))
    c.check(not weak, "%s: every text, button and box reads at 4.5 to 1 or more" % name,
            "; ".join(weak))
    field = tree.find("field")
    if field is not None and "focused" in field.states:
        x0, y0, x1, y1 = tree.box(field)
        ring = sum(1 for x in range(x0 + 4, x1 - 4) if px[x, y0 + 2] == scheme["WindowText"])
        c.check(ring >= (x1 - x0 - 8) * 9 // 10,
                "%s: the focus ring of the field in the window text colour" % name,
                "%d of %d pixels" % (ring, x1 - x0 - 8))
    else:
        c.check(False, "%s: the field has the focus" % name, repr(field))


def main():
    a = h.arguments("program", "work", "artifacts", "reader", "prefix",
                    product="the real KORVEL_Setup.exe", probe="the tests' window probe")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    os.makedirs(a.artifacts, exist_ok=True)
    work = h.fresh_dir(os.path.join(a.work, "window_contrast"))
    switch = os.path.join(work, "contraste")
    with h.WinePrefix(a.prefix) as prefix:
        prog = prefix.program(a.program)
        reader = accessibility.Reader(prog.other(a.reader))
        probe = prog.other(a.probe)
        env = {"KORVEL_TEST_CONTRASTE": prog.os_path(switch)}
        set_scheme(prefix, BLACK)

        real, wid = open_window(c, prog.other(a.product), work, {}, "the real installer")
        if wid is None:
            return c.finish()
        product_shot = screen.settled(wid, os.path.join(a.artifacts, "contrast-off-product.png"))
        h.stop(real)

        proc, wid = open_window(c, prog, work, env, "black scheme")
        if wid is None:
            return c.finish()
        try:
            off = screen.settled(wid, os.path.join(a.artifacts, "contrast-off.png"))
            c.check(off.tobytes() == product_shot.tobytes(),
                    "high contrast off: the real installer's picture, byte for byte")
            before = reader.tree()
            open(switch, "wb").close()
            probe.run(args=["contrast-changed"], timeout=60)
            shot = screen.settled(wid, os.path.join(a.artifacts, "contrast-black.png"))
            tree = reader.tree()
            in_contrast(c, shot, tree, BLACK, "black scheme")
            c.check(tree_view(tree) == tree_view(before),
                    "black scheme: the screen reader's tree as in the window's own colours",
                    "%r\n     %r" % (tree_view(before), tree_view(tree)))
            os.remove(switch)
            probe.run(args=["contrast-changed"], timeout=60)
            back = screen.settled(wid, os.path.join(a.artifacts, "contrast-off-again.png"))
            c.check(back.tobytes() == off.tobytes(),
                    "turned off again: the window's own colours, byte for byte")
        finally:
            h.stop(proc)

        set_scheme(prefix, WHITE)
        open(switch, "wb").close()
        proc, wid = open_window(c, prog, work, env, "white scheme")
        if wid is not None:
            shot = screen.settled(wid, os.path.join(a.artifacts, "contrast-white.png"))
            in_contrast(c, shot, reader.tree(), WHITE, "white scheme")
        h.stop(proc)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
