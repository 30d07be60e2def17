"""How the window breaks its texts into lines, on the real Windows executable
under Wine and Xvfb. French sets a space before ; : ! ? » and after «, and a
line never ends at such a space; a folder path wider than a line is cut after
one of its separators.

The folder field is set through the tests' accessibility client, and each
screenshot is read line by line where the window recorded the text: the
right end of each line's ink must be where the expected line ends, measured
with the advance widths of DejaVu Sans (the window's text font) at 15 pixels.
The expected lines are written out for the window's two notes; for a failure
message, which holds the system's own text, they are computed here by the
same rule. Screenshots are kept in the artefacts folder."""

import os
import re
import sys

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
from window_install_test import FIELD, Window  # noqa: E402

TEXT_SIZE = 15  # pixels: the window's text size at 96 dpi, one line's height
AREA = 504  # the central area's width: 560 less two margins of 28
NOTE_LEFT, NOTE_RIGHT, NOTE_TOP = 12, 8, 6  # a note box's inner margins
TOLERANCE = 2.5  # pixels between the expected and the drawn end of a line

INSTALLED = ("KORVEL est déjà installé ici. Le programme et l'aide seront remplacés ; vos "
             "symboles, profils et réglages sont conservés.")
# At a width of 484 pixels. Breaking at any space would also leave ";" at the
# start of the second line: "…seront remplacés" / "; vos symboles…".
INSTALLED_LINES = [
    "KORVEL est déjà installé ici. Le programme et l'aide seront remplacés ;",
    "vos symboles, profils et réglages sont conservés.",
]
PROGRAM_FILES = ("KORVEL doit pouvoir écrire dans son dossier (mises à jour, profils de "
                 "cabinet). Dans « Program Files », ce n'est possible qu'avec les droits "
                 "d'administrateur : préférez C:\\KORVEL.")
PROGRAM_FILES_LINES = [
    "KORVEL doit pouvoir écrire dans son dossier (mises à jour, profils de",
    "cabinet). Dans « Program Files », ce n'est possible qu'avec les droits",
    "d'administrateur : préférez C:\\KORVEL.",
]
FAILURE_HEADING = "L'installation n'a pas abouti"


class Font:
    """DejaVu Sans's advance widths and right ink edges at TEXT_SIZE, scaled
    as the window's font atlas scales them: the size over the font's ascent
    less its descent."""

    def __init__(self, path):
        font = TTFont(path)
        self.cmap = font.getBestCmap()
        self.hmtx = font["hmtx"]
        self.glyf = font["glyf"]
        hhea = font["hhea"]
        self.scale = TEXT_SIZE / (hhea.ascent - hhea.descent)

    def advance(self, ch):
        return self.hmtx[self.cmap[ord(ch)]][0] * self.scale

    def width(self, text):
        return sum(self.advance(ch) for ch in text)

    def ink_end(self, line):
        """Where the ink of `line` ends, from the line's start."""
        last = line.rstrip()
        glyph = self.glyf[self.cmap[ord(last[-1])]]
        return self.width(last[:-1]) + glyph.xMax * self.scale


# ---------------------------------------------------------------------------
# The rule, for texts the test does not know beforehand

SPACES = " \t\u3000"


def words(paragraph):
    """(spaces before, word) pairs: a word runs from one space at which a
    line may end to the next; the spaces after « and before ; : ! ? » are
    inside words, as are those at the paragraph's start."""
    tokens = re.findall("[%s]+|[^%s]+" % (SPACES, SPACES), paragraph)
    out = [["", ""]]
    for i, token in enumerate(tokens):
        if token[0] in SPACES and i > 0:
            last = i == len(tokens) - 1
            joins = tokens[i - 1][-1] == "«" or (not last and tokens[i + 1][0] in ";:!?»")
            if last or not joins:
                out.append([token, ""])
                continue
        out[-1][1] += token
    return [(gap, word) for gap, word in out if word or gap == ""]


def cut(word, width, font):
    """A word wider than a line: its first line and the rest."""
    fits = [k for k in range(1, len(word)) if font.width(word[:k]) <= width]
    after_separator = [k for k in fits if word[k - 1] in "\\/"]
    if after_separator:
        k = after_separator[-1]
        return word[:k], word[k:]
    before_space = [k for k in fits if word[k] in SPACES and word[k - 1] not in SPACES
                    and word[k:].strip(SPACES)]
    if before_space:
        k = before_space[-1]
        return word[:k], word[k:].lstrip(SPACES)
    k = max(fits, default=1)
    return word[:k], word[k:]


def expected_lines(text, width, font):
    lines = []
    for paragraph in text.replace("\r\n", "\n").split("\n"):
        line = None
        for gap, word in words(paragraph):
            if line is not None and font.width(line + gap + word) <= width:
                line += gap + word
                continue
            if line is not None:
                lines.append(line)
            while len(word) > 1 and font.width(word) > width:
                head, word = cut(word, width, font)
                lines.append(head)
            line = word
        lines.append(line or "")
    return lines


# ---------------------------------------------------------------------------
# Reading the lines off a screenshot

def drawn_line_ends(shot, box, left, top):
    """For each line of the text drawn in box (x0, y0, x1, y1), whose lines
    start at column `left` and row `top`: where its ink ends, from `left`
    (None for a line without ink). Ink is what lies at least 40 per cent of
    the way from the box's fill to its darkest pixel."""
    px = shot.load()
    x0, y0, x1, y1 = box
    fill = px[x1 - 2, y0 + 1]

    def depth(p):
        return sum(abs(a - b) for a, b in zip(p[:3], fill[:3]))

    darkest = max(depth(px[x, y]) for y in range(y0, y1) for x in range(left, x1))
    count = (y1 - top) // TEXT_SIZE
    ends = []
    for k in range(count):
        rows = range(top + k * TEXT_SIZE, top + (k + 1) * TEXT_SIZE)
        inked = [x for x in range(left, x1) if any(depth(px[x, y]) >= 0.4 * darkest for y in rows)]
        ends.append(inked[-1] + 1 - left if inked else None)
    return ends


def check_lines(c, what, lines, ends, font):
    expected = [round(font.ink_end(line), 1) if line.strip() else None for line in lines]
    drawn_count = len(ends)
    # A box may hold a last row of fill below its last line.
    while len(ends) > len(expected) and ends[-1] is None:
        ends = ends[:-1]
    same = len(ends) == len(expected) and all(
        (e is None and d is None) or (e is not None and d is not None and abs(e - d) <= TOLERANCE)
        for e, d in zip(expected, ends))
    c.check(same, "%s: %d lines, broken as expected" % (what, len(lines)),
            "drawn %d rows, line ends %s\nexpected %s for\n%s" %
            (drawn_count, ends, expected, "\n".join(lines)))


def note(c, w, font, text, lines, what):
    """The note box with `text`: its lines as expected."""
    tree = w.reader.wait(lambda t: t.find("text", text) is not None, 30)
    control = tree.find("text", text) if tree else None
    c.check(control is not None, "%s: the window shows the note" % what)
    if control is None:
        return
    shot = w.settled_shot(what)
    print("screenshot: " + w.artefact(what))
    box = tree.box(control)
    c.check(box[2] - box[0] == AREA, "%s: the note box spans the area" % what, str(box))
    width = box[2] - box[0] - NOTE_LEFT - NOTE_RIGHT
    c.check(expected_lines(text, width, font) == lines,
            "%s: the rule gives the lines written out here" % what)
    ends = drawn_line_ends(shot, box, box[0] + NOTE_LEFT, box[1] + NOTE_TOP)
    check_lines(c, what, lines, ends, font)


def failure(c, w, font, folder):
    """"Installer" into `folder`, which cannot be created: the message, with
    the folder in it, broken by the rule."""
    c.check(w.reader.do("button", "Installer"), "failure: \"Installer\" pressed")
    tree = w.reader.wait(lambda t: t.find("text", FAILURE_HEADING) is not None, 120)
    texts = tree.names("text") if tree else []
    c.check(FAILURE_HEADING in texts, "failure: the failure page")
    if FAILURE_HEADING not in texts:
        return
    message = texts[texts.index(FAILURE_HEADING) + 1]
    c.check(folder in message, "failure: the message quotes the folder", message)
    control = next(x for x in tree.children if x.role == "text" and x.name == message)
    shot = w.settled_shot("failure")
    print("screenshot: " + w.artefact("failure"))
    box = tree.box(control)
    lines = expected_lines(message, AREA, font)
    c.check(any(line.endswith("\\") for line in lines),
            "failure: the folder is wider than a line, and cut after a separator",
            "\n".join(lines))
    check_lines(c, "failure", lines, drawn_line_ends(shot, box, box[0], box[1]), font)


def main():
    a = h.arguments("program", "reader", "prefix", "work", "artifacts",
                    font="the window's text font, DejaVu Sans")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    font = Font(a.font)
    work = h.fresh_dir(os.path.join(a.work, "window-wrap"))
    os.makedirs(a.artifacts, exist_ok=True)
    installed = os.path.join(work, "Ancien")
    os.makedirs(installed)
    with open(os.path.join(installed, p.PROGRAM_FILE), "wb") as f:
        f.write(b"MZ")
    # A folder below a file cannot be created; its names hold no space, so
    # that only its separators can break it.
    blocker = os.path.join(work, "un_fichier")
    with open(blocker, "wb") as f:
        f.write(b"")
    unreachable = h.windows_path(os.path.join(
        blocker, "Documents_partages_de_l_atelier", "Logiciels_de_dessin_assiste", "KORVEL"))

    with h.WinePrefix(a.prefix) as prefix:
        w = Window(prefix, a.program, a.reader, work, a.artifacts, "wrap")
        try:
            if w.folder_page(c, "wrap") is None:
                return c.finish()
            c.check(w.reader.set(FIELD, h.windows_path(installed)), "the reader sets the folder")
            note(c, w, font, INSTALLED, INSTALLED_LINES, "installed")
            c.check(w.reader.set(FIELD, "D:\\Program Files\\KORVEL"), "the reader sets the folder")
            note(c, w, font, PROGRAM_FILES, PROGRAM_FILES_LINES, "program_files")
            c.check(w.reader.set(FIELD, unreachable), "the reader sets the folder")
            failure(c, w, font, unreachable)
        finally:
            w.close()
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
