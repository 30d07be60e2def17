"""Folder names in other scripts, on the real Windows executable under Wine
and Xvfb. A folder "K:\\Документы\\桌面文档" is typed into the field (posted
as WM_CHAR, as an input method delivers it: xdotool cannot type these letters
under Wine) and the screenshots are read letter by letter:

- without a Chinese font in the system's Fonts folder, the Cyrillic letters
  show (they are in the window's own font) and the four Chinese ones show as
  U+FFFD, which gives the picture of U+FFFD to compare with;
- with Debian's Droid Sans Fallback installed in the prefix's Fonts folder
  as Microsoft YaHei's file (msyh.ttc, a TrueType collection), no letter of
  the field is U+FFFD, and the completion page shows the folder with the
  same letters.

Runs in the post-installation tests' Wine prefix; the font and the K: drive
are removed at the end. Screenshots are kept in the artefacts folder."""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
import screen  # noqa: E402
from window_install_test import Window  # noqa: E402

FOLDER = "K:\\Документы\\桌面文档"
CHINESE = 4  # the last four letters of FOLDER
# The field's one-pixel edge, left out of its text.
FIELD_INSET = 1


def ink(shot, box, background):
    """The text in box (x0, y0, x1, y1) as a mask: rows of booleans, true
    where a pixel lies at least 40 per cent of the way from the background to
    the darkest pixel of the box; cut to the columns that hold ink."""
    px = shot.load()
    x0, y0, x1, y1 = box

    def depth(p):
        return sum(abs(a - b) for a, b in zip(p, background))

    darkest = max(depth(px[x, y]) for y in range(y0, y1) for x in range(x0, x1))
    mask = [[darkest > 0 and depth(px[x, y]) >= 0.4 * darkest for x in range(x0, x1)]
            for y in range(y0, y1)]
    used = [i for i in range(x1 - x0) if any(row[i] for row in mask)]
    if not used:
        return []
    return [row[used[0]:used[-1] + 1] for row in mask]


def tight(mask):
    """The mask cut to its rows and columns that hold ink."""
    rows = [r for r in mask if any(r)]
    if not rows:
        return []
    used = [i for i in range(len(rows[0])) if any(r[i] for r in rows)]
    return [r[used[0]:used[-1] + 1] for r in rows]


def width(mask):
    return len(mask[0]) if mask else 0


def columns(mask, start, end):
    return [row[start:end] for row in mask]


def alike(a, b):
    """Two masks show the same thing: few differing pixels against the pixels
    either of them inks (compared over the smaller of the two)."""
    h, w = min(len(a), len(b)), min(width(a), width(b))
    inked = sum(1 for y in range(h) for x in range(w) if a[y][x] or b[y][x])
    differ = sum(1 for y in range(h) for x in range(w) if a[y][x] != b[y][x])
    return inked > 0 and differ <= 0.25 * inked


def found_in(sign, mask):
    """Whether the picture `sign` shows anywhere in `mask`."""
    h, w = len(sign), width(sign)
    return any(alike(sign, [row[x:x + w] for row in mask[y:y + h]])
               for y in range(0, len(mask) - h + 1) for x in range(0, width(mask) - w + 1))


def common_prefix(a, b):
    """The columns where two masks agree from the left, up to the last blank
    column before they part: the letters both texts share."""
    w = min(width(a), width(b))
    blank = 0
    for x in range(w):
        if [row[x] for row in a] != [row[x] for row in b]:
            return blank
        if not any(row[x] for row in a):
            blank = x
    return w


def text_band(shot, left, top, bottom, colour):
    """Rows top..bottom holding pixels of `colour`: the first run of them."""
    rows = [y for y in range(top, bottom)
            if any(screen.near(shot.getpixel((x, y)), colour, 40) for x in range(left, left + 300))]
    if not rows:
        return None
    end = rows[0]
    while end + 1 in rows:
        end += 1
    return rows[0] - 2, end + 3


def as_collection(font):
    """`font` (TrueType bytes) as the first font of a TrueType collection,
    the form of Windows's msyh.ttc: a "ttcf" header before it, and its
    tables' offsets, which count from the start of the file, moved by the
    header's length."""
    header = b"ttcf" + struct.pack(">HHII", 1, 0, 1, 16)
    out = bytearray(header + font)
    tables = struct.unpack_from(">H", font, 4)[0]
    for i in range(tables):
        at = len(header) + 12 + 16 * i + 8
        struct.pack_into(">I", out, at, struct.unpack_from(">I", out, at)[0] + len(header))
    return bytes(out)


def type_folder(c, prefix, window, field, type_text, what):
    """Click into the field, select its text, type FOLDER, then Tab to the
    next control so that the field lets go (no caret or focus ring in the
    picture)."""
    window.xdo.click((field[0] + field[2]) // 2, (field[1] + field[3]) // 2)
    window.xdo.keys("ctrl+a")
    typed = prefix.program(type_text).run(args=("KORVEL_Setup", FOLDER), timeout=60)
    c.check(typed.returncode == 0, "%s: the letters reach the window" % what,
            "status %d" % typed.returncode)
    time.sleep(1.0)
    window.xdo.park()
    window.xdo.keys("Tab")
    time.sleep(0.3)


def typed_field(c, prefix, a, work, run, then=None):
    """Types FOLDER into a new window: the field's text as a mask, and what
    `then` (which goes on with the window) returns."""
    w = Window(prefix, a.program, a.reader, work, a.artifacts, "scripts_%d" % run)
    try:
        shot = w.folder_page(c, "run %d" % run)
        if shot is None:
            return None, None
        # Where the window drew the field, inside its edge:
        # only the text is compared.
        box = w.field()
        c.check(box is not None, "run %d: the window records its field" % run)
        if box is None:
            return None, None
        field = (box[0] + FIELD_INSET, box[1] + FIELD_INSET, box[2] - FIELD_INSET,
                 box[3] - FIELD_INSET)
        type_folder(c, prefix, w, field, a.type_text, "run %d" % run)
        shot = w.settled_shot("typed")
        print("screenshot: " + w.artefact("typed"))
        typed = ink(shot, field, p.WHITE)
        return typed, then(w, shot, typed) if then else None
    finally:
        w.close()


def install(c, w, shot, field, dest):
    """"Installer", then the completion page: the folder line as a mask."""
    w.click("button", "Installer")
    w.xdo.park()
    page, done = w.wait_for(("done", "failed"), "result")
    c.check(page == "done", "run 2: the installation into the folder completes")
    if page != "done":
        return None
    c.check(p.PROGRAM_FILE in h.tree(dest), "run 2: installed into the folder typed")
    lay = screen.Layout(done)
    band = text_band(done, lay.left, lay.top + 30, lay.top + 90, p.SECONDARY)
    c.check(band is not None, "run 2: the completion page shows the folder line")
    line = tight(ink(done, (lay.left, band[0], lay.right, band[1]), p.CENTRAL_FILL)) if band else []
    # The same text in the same font: the same pictures as in the field.
    typed = tight(field)
    c.check(line and (len(line), width(line)) == (len(typed), width(typed)) and alike(line, typed),
            "run 2: the folder line shows the letters of the field",
            "%d x %d on the page, %d x %d in the field" %
            (len(line), width(line), len(typed), width(typed)))
    w.xdo.close_box()
    w.wait_closed()
    return line


def replacement_sign(c, without, shared):
    """From the field without a Chinese font: the Chinese letters' columns
    repeat one sign four times, U+FFFD; returns its picture. The letters
    before them do not show it."""
    tail = columns(without, shared, width(without))
    tail = columns(tail, next(x for x in range(width(tail)) if any(r[x] for r in tail)),
                   width(tail))
    step = width(tail) / CHINESE
    sign = tight(columns(tail, 0, int(step)))
    repeats = all(found_in(sign, columns(tail, round(k * step) - 1, round((k + 1) * step) + 1))
                  for k in range(1, CHINESE))
    c.check(width(tail) > 0 and repeats,
            "run 1: without a Chinese font, the four Chinese letters show one same sign")
    c.check(not found_in(sign, columns(without, 0, shared)),
            "run 1: the Cyrillic letters are drawn, none as that sign")
    return sign


def main():
    a = h.arguments("program", "reader", "prefix", "work", "artifacts",
                    type_text="the program that posts letters to the installer's window",
                    cjk_font="a TrueType font with Chinese letters")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    work = h.fresh_dir(os.path.join(a.work, "window-scripts"))
    os.makedirs(a.artifacts, exist_ok=True)
    with h.WinePrefix(a.prefix) as prefix:
        fonts = os.path.join(prefix.path, "drive_c", "windows", "Fonts")
        font = os.path.join(fonts, "msyh.ttc")
        drive = os.path.join(prefix.path, "dosdevices", "k:")
        for leftover in (font, drive):
            if os.path.lexists(leftover):
                os.remove(leftover)
        os.symlink(work, drive)
        try:
            without, _ = typed_field(c, prefix, a, work, 1)
            os.makedirs(fonts, exist_ok=True)
            with open(a.cjk_font, "rb") as f, open(font, "wb") as out:
                out.write(as_collection(f.read()))
            dest = os.path.join(work, "Документы", "桌面文档")
            with_font, page_line = typed_field(
                c, prefix, a, work, 2, lambda w, shot, field: install(c, w, shot, field, dest))
            if without and with_font:
                shared = common_prefix(without, with_font)
                c.check(shared > width(without) // 2,
                        "runs 1 and 2: the letters before the Chinese ones are the same pictures",
                        "%d of %d columns" % (shared, width(without)))
                sign = replacement_sign(c, without, shared)
                c.check(not found_in(sign, with_font),
                        "run 2: with the system's Chinese font, no letter of the field is U+FFFD")
                chinese = columns(with_font, shared, width(with_font))
                c.check(not alike(chinese, columns(without, shared, width(without))),
                        "run 2: the Chinese letters are drawn")
                if page_line:
                    c.check(not found_in(sign, page_line),
                            "run 2: no letter of the completion page's folder line is U+FFFD")
            else:
                c.check(False, "both runs typed the folder")
        finally:
            for made in (font, drive):
                if os.path.lexists(made):
                    os.remove(made)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
