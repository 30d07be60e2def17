"""Installing from the window of the real Windows executable under Wine and
Xvfb, driven by real input (xdotool pointer clicks and keys): the folder
typed into the field or picked with "Parcourir…", the progress and completion
pages, the two choices and "Terminer", a failed installation and
"Réessayer", and a damaged installer.

Runs in the post-installation tests' own Wine prefix, whose PowerShell is a
fake that records its command line: "Terminer" must never reach Wine's own.
Controls are found where the window says it drew them (its accessible tree,
read by the tests' accessibility client); what they look like is read from
screenshots, kept in the artefacts folder."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import windows_path  # noqa: E402
import product as p  # noqa: E402
from product import ACCENT, FAILURE, SAMPLE_FILES, SECONDARY, SUCCESS  # noqa: E402
import accessibility  # noqa: E402
import screen  # noqa: E402
from screen import pixels_like  # noqa: E402

CHECK_MARK = (66, 150, 250)  # the light theme's check mark
INSTALLING = screen.blend(ACCENT, p.BAR_FILL, 0.6)  # the disabled "Installation…": the accent, faded


def page_of(shot):
    """Which page the window shows, from a few of its pixels."""
    if not screen.painted(shot):
        return None
    lay = screen.Layout(shot)
    if pixels_like(shot, SUCCESS, (lay.left, lay.top, lay.right, lay.top + 40), 4) > 20:
        return "done"
    if pixels_like(shot, FAILURE, (lay.left, lay.top, lay.right, lay.top + 50), 4) > 20:
        return "failed"
    if screen.near(shot.getpixel((lay.right - 10, lay.bar_row)), INSTALLING, 3):
        return "progress"
    field = screen.folder_field(shot, lay)
    if field and field[0] == lay.left and field[2] >= lay.right - p.BROWSE_ROOM:
        return "folder"
    return None


def text_rows(shot, top, bottom, dark=110):
    """Runs of rows in the central area holding dark (text) pixels."""
    px = shot.load()
    lay = screen.Layout(shot)
    return screen.runs_of(y for y in range(top, bottom)
                     if any(sum(px[x, y]) < dark * 3 for x in range(lay.left, lay.right)))


def checkbox_boxes(tree):
    """The completion page's checkboxes as the window drew them: the square
    at the left of each, (x0, y0, x1, y1)."""
    boxes = []
    for control in tree.children if tree else ():
        if control.role == "checkbox":
            x0, y0, _, y1 = tree.box(control)
            boxes.append((x0, y0, x0 + y1 - y0, y1))
    return boxes


def ticked(shot, box):
    """The check mark shows in the square."""
    return pixels_like(shot, CHECK_MARK, box, 12) > 5


class Window:
    """One run of the installer's window."""

    def __init__(self, prefix, program, reader, work, artifacts, name, env_extra=None):
        self.reader = accessibility.Reader(prefix.program(reader))
        self.artifacts = artifacts
        self.name = name
        self.out = os.path.join(work, name + ".out")
        with open(self.out, "wb") as out:
            self.proc = prefix.program(program).start(work, env_extra=env_extra,
                                                      unset=(p.UNATTENDED,), stdout=out,
                                                      stderr=subprocess.STDOUT)
        self.wid = screen.find_window(self.proc.pid, time.time() + 90)
        self.xdo = screen.Xdo(self.wid) if self.wid else None

    def artefact(self, label):
        return os.path.join(self.artifacts, "%s_%s.png" % (self.name, label))

    def shot(self, label):
        """A screenshot of the window, kept as the artefact `label`."""
        return screen.screenshot(self.wid, self.artefact(label))

    def settled_shot(self, label, limit=30):
        """A screenshot once the window has caught up with its input: two
        pictures in a row are the same (a loaded machine draws the keys typed
        into the field some time after xdotool sent them)."""
        return screen.settled(self.wid, self.artefact(label), limit)

    def wait_for(self, pages, label, limit=60):
        """Screenshots until the window shows one of `pages`; the last one is
        kept as the artefact `label`. Returns the page and the picture."""
        end = time.time() + limit
        while True:
            image = self.shot(label)
            page = page_of(image)
            if page in pages or time.time() > end:
                print("screenshot: %s (%s)" % (self.artefact(label), page))
                # The window ignores what comes within the double-click time
                # after the page changed.
                time.sleep(accessibility.DOUBLE_CLICK_TIME)
                return page, image
            time.sleep(0.3)

    def wait_closed(self, limit=60):
        return h.wait_exit(self.proc, limit)

    def close(self):
        h.stop(self.proc)

    def folder_page(self, c, what):
        """The first page's picture once the window shows it, or None (with
        the failed check) when the window does not open on it. A loaded
        machine may take a while over the first frame of Direct3D 12."""
        c.check(self.wid is not None, "%s: the window opens" % what)
        if self.wid is None:
            return None
        # The first picture can take minutes on a loaded machine.
        page, shot = self.wait_for(("folder",), "folder", limit=300)
        c.check(page == "folder", "%s: the folder page first" % what)
        return shot if page == "folder" else None

    def click(self, role, name):
        """A click in the middle of the control the window drew as `role`
        `name`; False when the window shows none."""
        tree, control = self.reader.find(role, name)
        if control is None:
            print("no %s %r in the window's tree: %r" % (role, name, tree))
            return False
        self.xdo.click(*tree.where(control))
        return True

    def field(self):
        """The folder field's box (x0, y0, x1, y1) as the window drew it."""
        tree, control = self.reader.find("field", FIELD)
        return tree.box(control) if control else None


FIELD = "Dossier d'installation"


def type_folder(window, folder):
    """Click into the folder field, select everything in it and type."""
    window.click("field", FIELD)
    window.xdo.keys("ctrl+a")
    window.xdo.type(folder)
    window.xdo.park()


def browse(c, window, shot, folder, what):
    """"Parcourir…", then `folder` typed into the system's folder dialog."""
    window.click("button", "Parcourir…")
    title = "Dossier d'installation de KORVEL"
    end = time.time() + 60
    dialog = None
    while dialog is None and time.time() < end:
        found = screen.find_windows(title)
        dialog = found[0] if found else None
        time.sleep(0.3)
    c.check(dialog is not None, "%s: the folder dialog opens with its title" % what)
    if dialog is None:
        return
    # Owned by the installer window, which it keeps disabled while open: the
    # system tells X the dialog is transient for that window.
    owner = subprocess.run(["xprop", "-id", dialog, "WM_TRANSIENT_FOR"], text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    found = re.search(r"#\s*(0x[0-9a-fA-F]+)", owner)
    c.check(found is not None and int(found.group(1), 16) == int(window.wid),
            "%s: the folder dialog belongs to the installer window" % what, owner.strip())
    window.xdo.run("windowfocus", "--sync", dialog)
    window.xdo.run("type", "--delay", "30", folder)
    # The file name box may show completions after typing, which the first
    # Return only closes.
    for _ in range(3):
        time.sleep(0.5)
        window.xdo.run("key", "Return")
        end = time.time() + 5
        while dialog in screen.find_windows(title) and time.time() < end:
            time.sleep(0.2)
        if dialog not in screen.find_windows(title):
            break
    c.check(dialog not in screen.find_windows(title), "%s: the folder dialog closes" % what)
    window.xdo.park()


def install(c, window, folder, what):
    """Types `folder` (unless None) into the field of the folder page,
    presses "Installer" and waits for the outcome. Returns the folder page
    before the press, and the outcome's page and picture."""
    if folder is not None:
        type_folder(window, folder)
    typed = window.settled_shot("typed")
    print("screenshot: " + window.artefact("typed"))
    lay = screen.Layout(typed)
    boxes = screen.button_boxes(typed, lay)
    c.check(len(boxes) == 2 and boxes[0][1] == lay.right + 4 and boxes[0][1] - boxes[0][0] >= 110,
            "%s: \"Installer\" at the bar's right edge, \"Annuler\" to its left" % what, str(boxes))
    window.click("button", "Installer")
    window.xdo.park()
    # The progress page of a fast installation may come and go between two
    # screenshots: it is kept when seen, and its texts are the unit tests'.
    page, _ = window.wait_for(("progress", "done", "failed"), "progress")
    if page != "progress":
        os.remove(window.artefact("progress"))
        print("(no progress page between two screenshots: not kept)")
    return (typed,) + window.wait_for(("done", "failed"), "result")


def note_bar(shot, field, x):
    """How many pixels of the accent there are in the 20 rows of the note
    under the folder field, in the note bar's width from column x."""
    top = field[3] + 17
    return pixels_like(shot, ACCENT, (x, top, x + p.NOTE_BAR, top + 20), 0)


def first_run(c, prefix, a, work, ps_log):
    """Installs into a folder typed with spaces around it, clears both
    choices (one with the pointer, one with the keyboard) and finishes: the
    window closes with status 0 and nothing is started."""
    dest = os.path.join(work, "Mes essais", "KORVEL")
    w = Window(prefix, a.program, a.reader, work, a.artifacts, "install_1",
               {"KORVEL_TEST_POWERSHELL_LOG": windows_path(ps_log)})
    try:
        shot = w.folder_page(c, "run 1")
        if shot is None:
            return None
        lay = screen.Layout(shot)
        field = w.field()
        # "Le dossier sera créé s'il n'existe pas." under the field.
        c.check(pixels_like(shot, SECONDARY, (lay.left, field[3] + 15, lay.right, field[3] + 31),
                            30) > 20,
                "run 1: the grey creation line under the field")
        # The field's top row lies above its text; its edges are its first
        # and last columns.
        row = [shot.getpixel((x, field[1] + 1))
               for x in (lay.left - 1, lay.left, lay.left + 393, lay.left + 394)]
        c.check(row[1] == row[2] == p.CONTROL_BORDER and row[0] == row[3] == p.CENTRAL_FILL,
                "run 1: the folder field, 394 wide from the left margin", str(row))

        _, page, shot = install(c, w, "  " + windows_path(dest) + " ", "run 1")
        c.check(page == "done", "run 1: the completion page")
        if page != "done":
            return dest
        c.check(pixels_like(shot, SUCCESS, (lay.left, lay.top, lay.right, lay.top + 40), 4) > 50,
                "run 1: the heading in " + p.hex_colour(SUCCESS))
        files = h.files_below(dest)
        c.check(len(files) == SAMPLE_FILES and p.PROGRAM_FILE in files,
                "run 1: %d files on disk, in the trimmed folder" % SAMPLE_FILES, str(len(files)))
        boxes = checkbox_boxes(w.reader.find("checkbox")[0])
        c.check(len(boxes) == 2 and all(ticked(shot, b) for b in boxes),
                "run 1: both choices ticked", str(boxes))
        if len(boxes) != 2:
            return dest

        # The first with the pointer; the keyboard moves to the second and
        # Space unticks it.
        w.xdo.click((boxes[0][0] + boxes[0][2]) // 2, (boxes[0][1] + boxes[0][3]) // 2)
        w.xdo.keys("Down", "space")
        w.xdo.park()
        shot = w.shot("cleared")
        print("screenshot: " + w.artefact("cleared"))
        c.check(not any(ticked(shot, b) for b in boxes), "run 1: both choices cleared")

        w.click("button", "Terminer")
        status = w.wait_closed()
        c.check(status == 0, "run 1: \"Terminer\" closes the window, status 0", str(status))
        c.check(not os.path.exists(ps_log), "run 1: PowerShell was not started")
        c.check(not os.path.exists(os.path.join(dest, p.LAUNCH_RECORD)),
                "run 1: the program was not started")
        return dest
    finally:
        w.close()


def second_run(c, prefix, a, work, ps_log):
    """The folder picked in the system's dialog, which adds the product's
    folder name; both choices ticked: "Terminer" hands PowerShell the exact
    command line, starts the installed program in its folder and closes the
    window."""
    picked = h.fresh_dir(os.path.join(work, "L'atelier"))
    dest = os.path.join(picked, "KORVEL")
    w = Window(prefix, a.program, a.reader, work, a.artifacts, "install_2",
               {"KORVEL_TEST_POWERSHELL_LOG": windows_path(ps_log)})
    try:
        shot = w.folder_page(c, "run 2")
        if shot is None:
            return
        browse(c, w, shot, windows_path(picked), "run 2")
        _, page, shot = install(c, w, None, "run 2")
        c.check(page == "done", "run 2: the completion page")
        if page != "done":
            return
        c.check(len(h.files_below(dest)) == SAMPLE_FILES,
                "run 2: installed into the picked folder's KORVEL")
        boxes = checkbox_boxes(w.reader.find("checkbox")[0])
        c.check(len(boxes) == 2 and all(ticked(shot, b) for b in boxes),
                "run 2: both choices ticked")
        w.click("button", "Terminer")
        status = w.wait_closed()
        c.check(status == 0, "run 2: the window closes with status 0", str(status))

        c.check(os.path.exists(ps_log), "run 2: PowerShell ran")
        if os.path.exists(ps_log):
            recorded = h.read(ps_log).decode("utf-8").split("\n")
            folder = windows_path(dest).replace("'", "''")
            expected = p.shortcut_command_line(folder + "\\" + p.PROGRAM_FILE, folder)
            c.check(recorded[0] == expected, "run 2: PowerShell's exact command line",
                    "got      %r\nexpected %r" % (recorded[0], expected))
        c.check(h.wait_for_file(os.path.join(dest, p.LAUNCH_RECORD), step=0.2),
                "run 2: the installed program started")
        if os.path.exists(os.path.join(dest, p.LAUNCH_RECORD)):
            time.sleep(0.5)
            lines = h.launch_record(dest)
            c.check(lines[0] == windows_path(dest), "run 2: in the installation folder", lines[0])
            c.check(lines[1] == '"%s\\%s"' % (windows_path(dest), p.PROGRAM_FILE),
                    "run 2: the installed %s, without arguments" % p.PROGRAM_FILE, lines[1])
    finally:
        w.close()


def third_run(c, prefix, a, work, installed):
    """The program being replaced is running: the failure page with the
    message; once it has ended, "Réessayer" then "Installer" succeeds."""
    dest = h.fresh_dir(os.path.join(work, "Ouvert"))
    exe = os.path.join(dest, p.PROGRAM_FILE)
    shutil.copyfile(os.path.join(installed, p.PROGRAM_FILE), exe)
    running = prefix.program(exe).start(dest, env_extra={"VANTOREL_ATTENDRE_MS": "600000"})
    w = None
    try:
        c.check(h.wait_for_file(os.path.join(dest, p.LAUNCH_RECORD)), "run 3: the old program runs")

        w = Window(prefix, a.program, a.reader, work, a.artifacts, "install_3")
        shot = w.folder_page(c, "run 3")
        if shot is None:
            return
        field = w.field()
        lay = screen.Layout(shot)
        typed, page, shot = install(c, w, windows_path(dest), "run 3")
        # The blue note: its 3-point bar at the left edge of the box.
        c.check(note_bar(typed, field, lay.left) == p.NOTE_BAR * 20 and
                note_bar(typed, field, lay.left + p.NOTE_BAR) == 0,
                "run 3: the note of an existing installation, with its accent bar")
        c.check(page == "failed", "run 3: the failure page")
        if page != "failed":
            return
        c.check(pixels_like(shot, FAILURE, (lay.left, lay.top, lay.right, lay.top + 50), 4) > 50,
                "run 3: the heading in " + p.hex_colour(FAILURE))
        # The message's first line, an empty line, then its details.
        rows = text_rows(shot, lay.top + 50, lay.bar_top - 6)
        gaps = [b[0] - a[1] for a, b in zip(rows, rows[1:])]
        c.check(len(rows) >= 2 and max(gaps, default=0) >= 15,
                "run 3: the message shows on lines apart", str(rows))
        boxes = screen.button_boxes(shot, lay)
        c.check(len(boxes) == 2 and boxes[1][1] - boxes[1][0] >= 110,
                "run 3: \"Fermer\" at the right edge, \"Réessayer\" to its left", str(boxes))

        h.stop(running)
        # "Réessayer" with the keyboard: the arrows move the focus to it,
        # Space presses it.
        w.xdo.keys("Left", "Left", "space")
        page, shot = w.wait_for(("folder",), "retry")
        c.check(page == "folder", "run 3: \"Réessayer\" returns to the folder page")
        c.check(note_bar(shot, field, lay.left) == p.NOTE_BAR * 20,
                "run 3: with the folder text kept")
        w.click("button", "Installer")
        w.xdo.park()
        page, shot = w.wait_for(("done", "failed"), "retry_result")
        c.check(page == "done", "run 3: the second attempt completes")
        files = [f for f in h.files_below(dest) if f != p.LAUNCH_RECORD]
        c.check(len(files) == SAMPLE_FILES, "run 3: %d files on disk" % SAMPLE_FILES,
                str(len(files)))
        w.xdo.close_box()
        c.check(w.wait_closed() == 0, "run 3: the close box ends the program with status 0")
    finally:
        if w:
            w.close()
        h.stop(running)


def damaged_run(c, prefix, a, work):
    """A copy of the installer with one byte of its package changed: the
    failure page, and nothing created."""
    exe = bytearray(h.read(a.program))
    package = h.read(a.package)
    at = exe.find(package)
    if not c.check(at >= 0, "damaged: the package is in the installer"):
        return
    exe[at + len(package) // 2] ^= 0x20
    copy = os.path.join(work, "KORVEL_Setup_endommage.exe")
    with open(copy, "wb") as f:
        f.write(exe)
    dest = os.path.join(work, "Endommage", "KORVEL")
    w = Window(prefix, copy, a.reader, work, a.artifacts, "install_damaged")
    try:
        if w.folder_page(c, "damaged") is None:
            return
        _, page, _ = install(c, w, windows_path(dest), "damaged")
        c.check(page == "failed", "damaged: the failure page")
        c.check(not os.path.exists(os.path.dirname(dest)), "damaged: nothing created")
    finally:
        w.close()
        os.remove(copy)


def main():
    a = h.arguments("program", "reader", "fake-powershell", "prefix", "work", "artifacts",
                    package="the package file the installer carries")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    work = h.fresh_dir(os.path.join(a.work, "window-install"))
    os.makedirs(a.artifacts, exist_ok=True)
    with h.WinePrefix(a.prefix) as prefix:
        prefix.install_fake_powershell(a.fake_powershell)
        installed = first_run(c, prefix, a, work, os.path.join(work, "powershell-1.log"))
        second_run(c, prefix, a, work, os.path.join(work, "powershell-2.log"))
        if installed and os.path.isfile(os.path.join(installed, p.PROGRAM_FILE)):
            third_run(c, prefix, a, work, installed)
        else:
            c.check(False, "run 3 needs the program installed by run 1")
        damaged_run(c, prefix, a, work)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
