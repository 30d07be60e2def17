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
- The progress page and the completion page, whose default button has the
  focus, in the black scheme.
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


def set_scheme(prefix, work, scheme):
    """The scheme in the prefix's registry, read by Wine's next server."""
    path = os.path.join(work, "couleurs.reg")
    with open(path, "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n")
        for name, (r, g, b) in scheme.items():
            f.write('"%s"="%d %d %d"\n' % (name, r, g, b))
    subprocess.run([h.WINE, "reg", "import", h.windows_path(path)], env=prefix.env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=120)
    h._wine_script("wine_stop", prefix.env)
    h._wine_script("wine_start", prefix.env)


def open_window(c, prog, work, env, name, scheme=None):
    """The program's window once its first picture is on screen: in the
    window's own colours, or (`scheme`) in that high-contrast scheme's."""
    proc = prog.start(work, env_extra=env, unset=(h.UNATTENDED,))
    wid = screen.find_window(str(proc.pid), time.time() + 400)
    if not c.check(wid is not None, "%s: the window opens" % name):
        h.stop(proc)
        return proc, None

    def drawn(shot):
        if scheme is None:
            return screen.painted(shot)
        px = shot.load()
        return px[5, 5] == scheme["Window"] and any(
            px[5, y] == scheme["HotTrackingColor"] for y in range(30, 220))

    path = os.path.join(work, "first.png")
    end = time.time() + 180
    while not drawn(screen.screenshot(wid, path)) and time.time() < end:
        time.sleep(0.5)
    screen.Xdo(wid).park()
    return proc, wid


def close(proc, wid):
    """Closes the window by its close box and waits for the program: a
    window left behind by a killed program would hold up the screen
    reader's next look for its time limit."""
    if wid is not None and proc.poll() is None:
        screen.close_box(wid)
        h.wait_exit(proc, 60)
    h.stop(proc)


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
    # The ring runs inside the control's edge: 2 pixels in for the field, in
    # the window text colour; 3 for a button, in the button text colour.
    focused = tree.focused()
    if focused is None or focused.role not in ("field", "button"):
        c.check(False, "%s: a field or a button has the focus" % name, repr(focused))
        return
    inset, colour = (2, "WindowText") if focused.role == "field" else (3, "ButtonText")
    x0, y0, x1, y1 = tree.box(focused)
    ring = sum(1 for x in range(x0 + inset + 2, x1 - inset - 2)
               if px[x, y0 + inset] == scheme[colour])
    c.check(ring >= (x1 - x0 - 2 * inset - 4) * 9 // 10,
            "%s: the focus ring of %s %r in the %s colour" % (name, focused.role, focused.name,
                                                            colour),
            "%d of %d pixels" % (ring, x1 - x0 - 2 * inset - 4))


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
        set_scheme(prefix, work, BLACK)

        real, wid = open_window(c, prog.other(a.product), work, {}, "the real installer")
        if wid is None:
            return c.finish()
        product_shot = screen.settled(wid, os.path.join(a.artifacts, "contrast-off-product.png"))
        close(real, wid)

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
            close(proc, wid)

        # The progress page, held at the installation's gate, then the
        # completion page, whose default button has the focus.
        gate = os.path.join(work, "porte")
        target = os.path.join(work, "KORVEL")
        open(switch, "wb").close()
        env_gated = dict(env, KORVEL_TEST_PORTE=prog.os_path(gate))
        proc, wid = open_window(c, prog, work, env_gated, "black scheme, installing", BLACK)
        if wid is not None:
            try:
                reader.find("field", "Dossier d'installation", 60)
                c.check(reader.set("Dossier d'installation", prog.os_path(target))
                        and reader.do("button", "Installer"),
                        "black scheme: the installation is started")
                h.wait_for_file(gate + ".attente", 60)
                tree = reader.wait(lambda t: t.find("progressbar") is not None, 60)
                shot = screen.settled(wid, os.path.join(a.artifacts, "contrast-black-progress.png"))
                weak = [k.name for k in (tree.children if tree else [])
                        if k.role in ("text", "progressbar") and readable(shot, tree.box(k)) < 4.5]
                c.check(tree is not None and not weak,
                        "black scheme, progress page: every text reads at 4.5 to 1 or more",
                        repr(weak))
                open(gate, "wb").close()
                tree = reader.wait(lambda t: t.find("button", "Terminer") is not None, 120)
                shot = screen.settled(wid,
                                      os.path.join(a.artifacts, "contrast-black-completion.png"))
                in_contrast(c, shot, tree, BLACK, "black scheme, completion page")
            finally:
                close(proc, wid)

        set_scheme(prefix, work, WHITE)
        open(switch, "wb").close()
        proc, wid = open_window(c, prog, work, env, "white scheme", WHITE)
        if wid is not None:
            shot = screen.settled(wid, os.path.join(a.artifacts, "contrast-white.png"))
            in_contrast(c, shot, reader.tree(), WHITE, "white scheme")
        close(proc, wid)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
