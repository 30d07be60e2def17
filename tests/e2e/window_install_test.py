"""Installing from the window of the real Windows executable under Wine and
Xvfb, driven by real input (xdotool pointer clicks and keys): the folder
typed into the field or picked with "Parcourir…", the progress and completion
pages, the two choices and "Terminer", a failed installation and
"Réessayer".

Runs in the post-installation tests' own Wine prefix, whose PowerShell is a
fake that records its command line: "Terminer" must never reach Wine's own.
Screenshots of each page are kept in the artefacts folder."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from actions_wine import WINE, TestPrefix, windows_path  # noqa: E402
from common import Checks, fresh_dir, tree  # noqa: E402
from window_test import find_window, painted, screenshot  # noqa: E402

POWERSHELL = r"C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe"
NAME = "KORVEL - Vantorel"
SCRIPT = ("$s=(New-Object -ComObject WScript.Shell).CreateShortcut("
          "[Environment]::GetFolderPath('Desktop')+'\\{}.lnk');"
          "$s.TargetPath='{}';$s.WorkingDirectory='{}';$s.Description='{}';$s.Save()")
PACKAGE_FILES = 420

# Colours of the window.
ACCENT = (0x1D, 0x4E, 0xD8)
SECONDARY = (0x55, 0x5F, 0x6D)
SUCCESS = (0x15, 0x80, 0x3D)
FAILURE = (0xB9, 0x1C, 0x1C)
WHITE = (255, 255, 255)
CHECK_MARK = (66, 150, 250)  # the light theme's check mark
INSTALLING = (115, 144, 227)  # the disabled "Installation…": the accent, faded

# Places, in the window's pixels at scale 1: the central area's content
# starts at 28, 172 and ends at 532; the folder field's row 199 lies above
# its text; the button bar's buttons are centred on row 443.
LEFT, TOP, RIGHT = 28, 172, 532
FIELD_ROW = 199
BAR_ROW = 443


def near(a, b, tolerance=8):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def pixels_like(shot, colour, box, tolerance=8):
    """How many pixels in box (x0, y0, x1, y1) are within tolerance of colour."""
    px = shot.load()
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if near(px[x, y], colour, tolerance))


def page_of(shot):
    """Which page the window shows, from a few of its pixels."""
    if not painted(shot):
        return None
    if pixels_like(shot, SUCCESS, (LEFT, TOP, RIGHT, TOP + 40), 4) > 20:
        return "done"
    if pixels_like(shot, FAILURE, (LEFT, TOP, RIGHT, TOP + 50), 4) > 20:
        return "failed"
    if near(shot.getpixel((RIGHT - 10, BAR_ROW)), INSTALLING, 3):
        return "progress"
    if shot.getpixel((LEFT, FIELD_ROW)) == shot.getpixel((RIGHT - 111, FIELD_ROW)) == WHITE:
        return "folder"
    return None


def button_boxes(shot):
    """The bar's buttons from the right: (x0, x1) of each run of non-bar
    pixels along the bar's middle row, right of the version label."""
    px = shot.load()
    bar = (0xF4, 0xF4, 0xF4)
    boxes, x = [], RIGHT + 3
    while x > 200:
        if px[x, BAR_ROW] != bar:
            end = x
            while x > 200 and px[x, BAR_ROW] != bar:
                x -= 1
            boxes.append((x + 1, end + 1))
        x -= 1
    return boxes


def runs_of(rows):
    """Consecutive row numbers grouped as [first, last + 1]."""
    runs = []
    for y in rows:
        if runs and y == runs[-1][1]:
            runs[-1][1] = y + 1
        else:
            runs.append([y, y + 1])
    return runs


def text_rows(shot, top, bottom, dark=110):
    """Runs of rows in the central area holding dark (text) pixels."""
    px = shot.load()
    return runs_of(y for y in range(top, bottom)
                   if any(sum(px[x, y]) < dark * 3 for x in range(LEFT, RIGHT)))


def checkbox_boxes(shot):
    """The completion page's checkbox frames, white squares at the left
    margin below the counts: (top, bottom) of each."""
    px = shot.load()
    runs = runs_of(y for y in range(TOP + 80, TOP + 200) if px[LEFT + 2, y] == WHITE)
    return [r for r in runs if r[1] - r[0] >= 15]


def ticked(shot, box):
    return pixels_like(shot, CHECK_MARK, (LEFT, box[0], LEFT + box[1] - box[0], box[1]), 12) > 5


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
        """The close box's keyboard form, handled by the system."""
        self.run("windowfocus", "--sync", self.wid)
        self.run("key", "--window", self.wid, "alt+F4")

    def park(self):
        """The pointer away from every widget, so no hover colours a shot."""
        self.run("mousemove", "--window", self.wid, "--sync", 300, 60)
        time.sleep(0.3)


class Window:
    """One run of the installer's window."""

    def __init__(self, prefix, program, work, artifacts, name, env_extra=None):
        self.artifacts = artifacts
        self.name = name
        self.out = os.path.join(work, name + ".out")
        env = dict(prefix.env)
        env.pop("KORVEL_SETUP_SANS_FENETRE", None)
        env.update(env_extra or {})
        with open(self.out, "wb") as out:
            self.proc = subprocess.Popen([WINE, program], cwd=work, env=env,
                                         stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=subprocess.STDOUT)
        self.wid = find_window(self.proc.pid, time.time() + 90)
        self.xdo = Xdo(self.wid) if self.wid else None

    def artefact(self, label):
        return os.path.join(self.artifacts, "%s_%s.png" % (self.name, label))

    def shot(self, label):
        """A screenshot of the window, kept as the artefact `label`."""
        return screenshot(self.wid, self.artefact(label))

    def wait_for(self, pages, label, limit=60):
        """Screenshots until the window shows one of `pages`; the last one is
        kept as the artefact `label`. Returns the page and the picture."""
        end = time.time() + limit
        while True:
            image = self.shot(label)
            page = page_of(image)
            if page in pages or time.time() > end:
                print("screenshot: %s (%s)" % (self.artefact(label), page))
                return page, image
            time.sleep(0.3)

    def wait_closed(self, limit=60):
        try:
            return self.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def type_folder(window, folder):
    """Click into the folder field, select everything in it and type."""
    window.xdo.click(200, 208)
    window.xdo.keys("ctrl+a")
    window.xdo.type(folder)
    window.xdo.park()


def find_windows(title):
    return subprocess.run(["xdotool", "search", "--name", title], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout.split()


def browse(c, window, folder, what):
    """"Parcourir…", then `folder` typed into the system's folder dialog."""
    window.xdo.click(480, 208)
    title = "^" + re.escape("Dossier d'installation de KORVEL") + "$"
    end = time.time() + 60
    dialog = None
    while dialog is None and time.time() < end:
        found = find_windows(title)
        dialog = found[0] if found else None
        time.sleep(0.3)
    c.check(dialog is not None, "%s: the folder dialog opens with its title" % what)
    if dialog is None:
        return
    window.xdo.run("windowfocus", "--sync", dialog)
    window.xdo.run("type", "--delay", "30", folder)
    # The file name box may show completions after typing, which the first
    # Return only closes.
    for _ in range(3):
        time.sleep(0.5)
        window.xdo.run("key", "Return")
        end = time.time() + 5
        while dialog in find_windows(title) and time.time() < end:
            time.sleep(0.2)
        if dialog not in find_windows(title):
            break
    c.check(dialog not in find_windows(title), "%s: the folder dialog closes" % what)
    window.xdo.park()


def install(c, window, folder, what):
    """Types `folder` (unless None), presses "Installer" and waits for the
    outcome. Returns the folder page before the press, and the outcome's page
    and picture."""
    if folder is not None:
        type_folder(window, folder)
    typed = window.shot("typed")
    print("screenshot: " + window.artefact("typed"))
    boxes = button_boxes(typed)
    c.check(len(boxes) == 2 and boxes[0][1] == RIGHT + 4 and boxes[0][1] - boxes[0][0] >= 110,
            "%s: \"Installer\" at the bar's right edge, \"Annuler\" to its left" % what, str(boxes))
    x0, x1 = boxes[0]
    window.xdo.click((x0 + x1) // 2, BAR_ROW)
    window.xdo.park()
    # The progress page of a fast installation may come and go between two
    # screenshots: it is kept when seen, and its texts are the unit tests'.
    page, _ = window.wait_for(("progress", "done", "failed"), "progress")
    if page != "progress":
        os.remove(window.artefact("progress"))
        print("(no progress page between two screenshots: not kept)")
    return (typed,) + window.wait_for(("done", "failed"), "result")


def installed_files(folder):
    return [p for p in tree(folder) if os.path.isfile(os.path.join(folder, p))]


def first_run(c, prefix, a, work, ps_log):
    """Installs into a folder typed with spaces around it, clears both
    choices (one with the pointer, one with the keyboard) and finishes: the
    window closes with status 0 and nothing is started."""
    dest = os.path.join(work, "Mes essais", "KORVEL")
    w = Window(prefix, a.program, work, a.artifacts, "install_1",
               {"KORVEL_TEST_POWERSHELL_LOG": windows_path(ps_log)})
    try:
        c.check(w.wid is not None, "run 1: the window opens")
        if w.wid is None:
            return None
        page, shot = w.wait_for(("folder",), "folder")
        c.check(page == "folder", "run 1: the folder page first")
        # "Le dossier sera créé s'il n'existe pas." under the field.
        c.check(pixels_like(shot, SECONDARY, (LEFT, 234, RIGHT, 250), 30) > 20,
                "run 1: the grey creation line under the field")
        row = [shot.getpixel((x, FIELD_ROW)) for x in (LEFT - 1, LEFT, LEFT + 393, LEFT + 394)]
        c.check(row[1] == row[2] == WHITE and row[0] != WHITE and row[3] != WHITE,
                "run 1: the folder field, 394 wide from the left margin", str(row))

        _, page, shot = install(c, w, "  " + windows_path(dest) + " ", "run 1")
        c.check(page == "done", "run 1: the completion page")
        if page != "done":
            return dest
        c.check(pixels_like(shot, SUCCESS, (LEFT, TOP, RIGHT, TOP + 40), 4) > 50,
                "run 1: the heading in #15803D")
        files = installed_files(dest)
        c.check(len(files) == PACKAGE_FILES and "vantorel.exe" in files,
                "run 1: 420 files on disk, in the trimmed folder", str(len(files)))
        boxes = checkbox_boxes(shot)
        c.check(len(boxes) == 2 and all(ticked(shot, b) for b in boxes),
                "run 1: both choices ticked", str(boxes))
        if len(boxes) != 2:
            return dest

        # The first with the pointer; the keyboard moves to the second and
        # Space unticks it.
        w.xdo.click(LEFT + 10, (boxes[0][0] + boxes[0][1]) // 2)
        w.xdo.keys("Down", "space")
        w.xdo.park()
        shot = w.shot("cleared")
        print("screenshot: " + w.artefact("cleared"))
        c.check(not any(ticked(shot, b) for b in boxes), "run 1: both choices cleared")

        x0, x1 = button_boxes(shot)[0]
        w.xdo.click((x0 + x1) // 2, BAR_ROW)
        status = w.wait_closed()
        c.check(status == 0, "run 1: \"Terminer\" closes the window, status 0", str(status))
        c.check(not os.path.exists(ps_log), "run 1: PowerShell was not started")
        c.check(not os.path.exists(os.path.join(dest, "vantorel_lance.txt")),
                "run 1: the program was not started")
        return dest
    finally:
        w.close()


def second_run(c, prefix, a, work, ps_log):
    """The folder picked in the system's dialog, which adds the product's
    folder name; both choices ticked: "Terminer" hands PowerShell the exact
    command line, starts the installed program in its folder and closes the
    window."""
    picked = fresh_dir(os.path.join(work, "L'atelier"))
    dest = os.path.join(picked, "KORVEL")
    w = Window(prefix, a.program, work, a.artifacts, "install_2",
               {"KORVEL_TEST_POWERSHELL_LOG": windows_path(ps_log)})
    try:
        c.check(w.wid is not None, "run 2: the window opens")
        if w.wid is None:
            return
        w.wait_for(("folder",), "folder")
        browse(c, w, windows_path(picked), "run 2")
        _, page, shot = install(c, w, None, "run 2")
        c.check(page == "done", "run 2: the completion page")
        if page != "done":
            return
        c.check(len(installed_files(dest)) == PACKAGE_FILES,
                "run 2: installed into the picked folder's KORVEL")
        boxes = checkbox_boxes(shot)
        c.check(len(boxes) == 2 and all(ticked(shot, b) for b in boxes),
                "run 2: both choices ticked")
        x0, x1 = button_boxes(shot)[0]
        w.xdo.click((x0 + x1) // 2, BAR_ROW)
        status = w.wait_closed()
        c.check(status == 0, "run 2: the window closes with status 0", str(status))

        c.check(os.path.exists(ps_log), "run 2: PowerShell ran")
        if os.path.exists(ps_log):
            with open(ps_log, "rb") as f:
                recorded = f.read().decode("utf-8").split("\n")
            folder = windows_path(dest).replace("'", "''")
            script = SCRIPT.format(NAME, folder + "\\vantorel.exe", folder, NAME)
            expected = '"%s" -NoProfile -NonInteractive -Command "%s"' % (POWERSHELL, script)
            c.check(recorded[0] == expected, "run 2: PowerShell's exact command line",
                    "got      %r\nexpected %r" % (recorded[0], expected))
        record = os.path.join(dest, "vantorel_lance.txt")
        end = time.time() + 60
        while not os.path.exists(record) and time.time() < end:
            time.sleep(0.2)
        c.check(os.path.exists(record), "run 2: the installed program started")
        if os.path.exists(record):
            time.sleep(0.5)
            with open(record, "rb") as f:
                lines = f.read().decode("utf-8").split("\r\n")
            c.check(lines[0] == windows_path(dest), "run 2: in the installation folder", lines[0])
            c.check(lines[1] == '"%s\\vantorel.exe"' % windows_path(dest),
                    "run 2: the installed vantorel.exe, without arguments", lines[1])
    finally:
        w.close()


def third_run(c, prefix, a, work, installed):
    """The program being replaced is running: the failure page with the
    message; once it has ended, "Réessayer" then "Installer" succeeds."""
    dest = fresh_dir(os.path.join(work, "Ouvert"))
    exe = os.path.join(dest, "vantorel.exe")
    shutil.copyfile(os.path.join(installed, "vantorel.exe"), exe)
    env = dict(prefix.env, VANTOREL_ATTENDRE_MS="600000")
    running = subprocess.Popen([WINE, exe], cwd=dest, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w = None
    try:
        marker = os.path.join(dest, "vantorel_lance.txt")
        end = time.time() + 60
        while not os.path.exists(marker) and time.time() < end:
            time.sleep(0.1)
        c.check(os.path.exists(marker), "run 3: the old program runs")

        w = Window(prefix, a.program, work, a.artifacts, "install_3")
        c.check(w.wid is not None, "run 3: the window opens")
        if w.wid is None:
            return
        w.wait_for(("folder",), "folder")
        typed, page, shot = install(c, w, windows_path(dest), "run 3")
        # The blue note: its 3-point bar at the left edge of the box.
        c.check(pixels_like(typed, ACCENT, (LEFT, 236, LEFT + 3, 256), 0) == 3 * 20 and
                pixels_like(typed, ACCENT, (LEFT + 3, 236, LEFT + 6, 256), 0) == 0,
                "run 3: the note of an existing installation, with its accent bar")
        c.check(page == "failed", "run 3: the failure page")
        if page != "failed":
            return
        c.check(pixels_like(shot, FAILURE, (LEFT, TOP, RIGHT, TOP + 50), 4) > 50,
                "run 3: the heading in #B91C1C")
        # The message's first line, an empty line, then its details.
        rows = text_rows(shot, TOP + 50, 410)
        gaps = [b[0] - a[1] for a, b in zip(rows, rows[1:])]
        c.check(len(rows) >= 2 and max(gaps, default=0) >= 15,
                "run 3: the message shows on lines apart", str(rows))
        boxes = button_boxes(shot)
        c.check(len(boxes) == 2 and boxes[1][1] - boxes[1][0] >= 110,
                "run 3: \"Fermer\" at the right edge, \"Réessayer\" to its left", str(boxes))

        running.kill()
        running.wait()
        # "Réessayer" with the keyboard: the arrows move the focus to it,
        # Space presses it.
        w.xdo.keys("Left", "Left", "space")
        page, shot = w.wait_for(("folder",), "retry")
        c.check(page == "folder", "run 3: \"Réessayer\" returns to the folder page")
        c.check(pixels_like(shot, ACCENT, (LEFT, 236, LEFT + 3, 256), 0) == 3 * 20,
                "run 3: with the folder text kept")
        x0, x1 = button_boxes(shot)[0]
        w.xdo.click((x0 + x1) // 2, BAR_ROW)
        w.xdo.park()
        page, shot = w.wait_for(("done", "failed"), "retry_result")
        c.check(page == "done", "run 3: the second attempt completes")
        files = [f for f in installed_files(dest) if f != "vantorel_lance.txt"]
        c.check(len(files) == PACKAGE_FILES, "run 3: 420 files on disk", str(len(files)))
        w.xdo.close_box()
        c.check(w.wait_closed() == 0, "run 3: the close box ends the program with status 0")
    finally:
        if w:
            w.close()
        if running.poll() is None:
            running.kill()
            running.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--fake-powershell", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--artifacts", required=True)
    a = ap.parse_args()
    c = Checks()
    if not os.environ.get("DISPLAY"):
        c.check(False, "a display is needed (scripts/test.sh starts Xvfb)")
        return c.finish()
    a.program = os.path.abspath(a.program)
    work = fresh_dir(os.path.join(a.work, "window-install"))
    os.makedirs(a.artifacts, exist_ok=True)
    with TestPrefix(a.prefix) as prefix:
        prefix.install_fake_powershell(a.fake_powershell)
        installed = first_run(c, prefix, a, work, os.path.join(work, "powershell-1.log"))
        second_run(c, prefix, a, work, os.path.join(work, "powershell-2.log"))
        if installed and os.path.isfile(os.path.join(installed, "vantorel.exe")):
            third_run(c, prefix, a, work, installed)
        else:
            c.check(False, "run 3 needs the program installed by run 1")
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
