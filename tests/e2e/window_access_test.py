"""The window as users who do not use the pointer meet it, on the real
Windows executable under Wine and Xvfb.

A screen reader (the tests' accessibility client, another process reading
the window through Microsoft Active Accessibility) hears every text and
control of each page with its role, name, value and state, is told of the
focus, the page changes and the progress, and drives a whole installation
through the controls' default actions alone.

The keyboard works as in a dialog: the folder field has the focus at start
with its text selected, Tab and Shift+Tab cycle through the page's controls
with a visible ring, Enter in the field installs, Escape closes nothing
after a failure and cancels on the folder page. A double-click on
"Réessayer" does not press "Annuler", which the new page shows under it.

Runs in the post-installation tests' Wine prefix, whose PowerShell is a
fake that records its command line."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import windows_path  # noqa: E402
import product as p  # noqa: E402
from product import ACCENT, SAMPLE_FILES, WHITE  # noqa: E402
import accessibility  # noqa: E402
import screen  # noqa: E402

FIELD = "Dossier d'installation"
FAILED = "L'installation n'a pas abouti"


def start(prefix, a, work, name, env_extra=None):
    """The installer's window, its process and its X window."""
    out = open(os.path.join(work, name + ".out"), "wb")
    proc = prefix.program(a.program).start(work, env_extra=env_extra, unset=(p.UNATTENDED,),
                                           stdout=out, stderr=subprocess.STDOUT)
    out.close()
    return proc, screen.find_window(proc.pid, time.time() + 90)


def states(tree, role, name):
    control = tree.find(role, name) if tree else None
    return control.states if control else None


def focused_name(tree):
    control = tree.focused() if tree else None
    return control.name if control else None


def reader_installs(c, prefix, a, work):
    """The default folder, "Installer", one choice cleared and "Terminer",
    all by default actions: 420 files, PowerShell run, the program not
    started, the window closed with status 0; and the events heard. The
    installed folder is removed at the end: other tests of the prefix count
    on C:\\KORVEL being absent."""
    dest = os.path.join(prefix.path, "drive_c", "KORVEL")
    shutil.rmtree(dest, ignore_errors=True)
    try:
        reader_installs_into(c, prefix, a, work, dest)
    finally:
        shutil.rmtree(dest, ignore_errors=True)


def reader_installs_into(c, prefix, a, work, dest):
    ps_log = os.path.join(work, "powershell.log")
    proc, wid = start(prefix, a, work, "reader", {"KORVEL_TEST_POWERSHELL_LOG": windows_path(ps_log)})
    reader = accessibility.Reader(prefix.program(a.reader))
    try:
        c.check(wid is not None, "reader: the window opens")
        if wid is None:
            return
        with reader.events(300, os.path.join(work, "events.txt")) as events:
            t = reader.wait(lambda t: t.find("button", "Installer") is not None)
            c.check(t is not None and t.client.role == "client" and t.client.name == p.TITLE,
                    "reader: the client area is named by the window's title",
                    repr(t.client) if t else "no tree")
            if t is None:
                return
            roles = [(ch.role, ch.name) for ch in t.children]
            c.check(roles == [("graphic", "KORVEL - Vantorel"), ("text", FIELD), ("field", FIELD),
                              ("button", "Parcourir…"),
                              ("text", "Le dossier sera créé s'il n'existe pas."),
                              ("text", "Espace nécessaire : 90 Mo environ."),
                              ("text", "Rien d'autre à installer : Windows 10 ou 11, 64 bits."),
                              ("text", "Version " + p.VERSION), ("button", "Annuler"),
                              ("button", "Installer")],
                    "reader: the folder page's texts and controls in reading order", repr(t))
            field = t.find("field", FIELD)
            c.check(field.value == "C:\\KORVEL", "reader: the field's value is the folder",
                    field.value)
            install = t.find("button", "Installer")
            c.check({"default", "focusable"} <= install.states and install.action != "",
                    "reader: \"Installer\" is the default push button, with an action",
                    repr(install))
            c.check(t.focused() is field, "reader: the field has the focus", str(t.focus))

            c.check(reader.do("button", "Installer"), "reader: \"Installer\" pressed")
            t = reader.wait(lambda t: t.find("progressbar") or t.find("checkbox"), limit=60)
            bar = t.find("progressbar") if t else None
            bar_ids = {bar.id} if bar is not None else set()
            if bar is not None:
                c.check(bar.value.endswith("%") and
                        "unavailable" in states(t, "button", "Installation…"),
                        "reader: the progress bar's value is its percentage, "
                        "\"Installation…\" unavailable", repr(t))
            t = reader.wait(lambda t: t.find("checkbox") or t.find("text", FAILED), limit=240)
            c.check(t is not None and t.find("checkbox") is not None,
                    "reader: the completion page", repr(t))
            if t is None or t.find("checkbox") is None:
                return
            boxes = [ch for ch in t.children if ch.role == "checkbox"]
            c.check([b.name for b in boxes] == [
                "Créer le raccourci « %s » sur le bureau" % p.SHORTCUT_NAME, "Lancer KORVEL"] and
                all("checked" in b.states for b in boxes),
                "reader: two check buttons, both checked", repr(boxes))
            c.check(focused_name(t) == "Terminer", "reader: the focus on \"Terminer\"",
                    str(t.focus))

            c.check(reader.do("checkbox", "Lancer KORVEL"), "reader: \"Lancer KORVEL\" pressed")
            t = reader.wait(lambda t: "checked" not in (states(t, "checkbox", "Lancer KORVEL")
                                                       or {"checked"}), limit=30)
            c.check("checked" not in states(t, "checkbox", "Lancer KORVEL"),
                    "reader: \"Lancer KORVEL\" unchecked")
            c.check(reader.do("button", "Terminer"), "reader: \"Terminer\" pressed")
            status = h.wait_exit(proc, 60)
            c.check(status == 0, "reader: the window closes with status 0", str(status))
        heard = events()
        files = h.files_below(dest)
        c.check(len(files) == SAMPLE_FILES, "reader: %d files in C:\\KORVEL" % SAMPLE_FILES,
                str(len(files)))
        c.check(os.path.exists(ps_log), "reader: the shortcut's PowerShell ran")
        c.check(not os.path.exists(os.path.join(dest, p.LAUNCH_RECORD)),
                "reader: the program was not started")

        # What a reader was told, in order: the pages changing, the progress,
        # the box and the focus.
        print("events: %d lines in %s" % (len(heard), os.path.join(work, "events.txt")))
        kinds = [line.split("\t") for line in heard if "\t" in line]
        c.check(any(k[0] == "reorder" for k in kinds) and any(k[0] == "namechange" for k in kinds),
                "reader: told when the page changes and its texts with it")
        # The client describes an event's child only when the event reaches
        # it, by which time the page may have moved on; the child's number is
        # what the event itself carries. So: the bar's number from the tree or
        # from an event described while the bar was there, and value changes
        # of that child.
        bar_ids |= {int(k[1]) for k in kinds
                    if len(k) >= 5 and k[2] == "progressbar" and k[4].endswith("%")}
        c.check(bool(bar_ids) and any(k[0] == "valuechange" and int(k[1]) in bar_ids
                                for k in kinds if len(k) >= 2 and k[1].isdigit()),
                "reader: told as the progress moves", "progress bar children %s" % sorted(bar_ids))
        c.check(any(k[0] == "statechange" and k[3:4] == ["Lancer KORVEL"]
                    for k in kinds if len(k) >= 4), "reader: told when the box is cleared")
        c.check(any(k[0] == "focus" and k[3:4] == ["Terminer"] for k in kinds if len(k) >= 4),
                "reader: told that the focus is on \"Terminer\"")
    finally:
        h.stop(proc)


def ring_row(shot, control, rect_of):
    """The pixels of the row three pixels inside the top edge of `control`,
    where its focus ring runs, away from its corners."""
    x0, y0, x1, _ = rect_of(control)
    return [shot.getpixel((x, y0 + 3)) for x in range(x0 + 6, x1 - 6)]


def keyboard(c, prefix, a, work):
    """Focus at start with the text selected, Tab cycling with a ring,
    Enter from the field, Escape, a double-click on "Réessayer", a folder
    set by the reader, and Escape to cancel."""
    target = os.path.join(work, "dossier_a_la_place")
    shutil.rmtree(target, ignore_errors=True)
    # A folder where the package has a file: the installation fails.
    os.makedirs(os.path.join(target, "LISEZMOI.txt", "dedans"))
    proc, wid = start(prefix, a, work, "keyboard")
    reader = accessibility.Reader(prefix.program(a.reader))
    try:
        c.check(wid is not None, "keys: the window opens")
        if wid is None:
            return
        xdo = screen.Xdo(wid)
        t = reader.wait(lambda t: focused_name(t) == FIELD)
        c.check(focused_name(t) == FIELD, "keys: the folder field has the focus at start")
        if t is None:
            return

        rect_of = t.box
        install = t.find("button", "Installer")
        before = ring_row(screen.wait_painted(wid, os.path.join(a.artifacts, "keys_start.png")),
                          install, rect_of)
        typed = windows_path(target)
        xdo.type(typed)
        t = reader.wait(lambda t: t.find("field", FIELD).value == typed, limit=30)
        c.check(t.find("field", FIELD).value == typed,
                "keys: typing replaces the selected text", t.find("field", FIELD).value)

        seen = []
        for name in ("Parcourir…", "Annuler", "Installer", FIELD):
            xdo.keys("Tab")
            t = reader.wait(lambda t: focused_name(t) == name, limit=10)
            seen.append(focused_name(t))
        c.check(seen == ["Parcourir…", "Annuler", "Installer", FIELD],
                "keys: Tab cycles through the field, \"Parcourir…\" and the buttons", str(seen))
        xdo.keys("shift+Tab")
        t = reader.wait(lambda t: focused_name(t) == "Installer", limit=10)
        c.check(focused_name(t) == "Installer", "keys: Shift+Tab goes back")
        shot = screen.settled(wid, os.path.join(a.artifacts, "keys_focus_ring.png"))
        after = ring_row(shot, install, rect_of)
        c.check(all(screen.near(p, ACCENT, 12) for p in before) and
                sum(screen.near(p, WHITE, 12) for p in after) >= len(after) * 0.9,
                "keys: a white ring shows on the focused \"Installer\"",
                "before %s, after %s" % (sorted(set(before))[:4], sorted(set(after))[:4]))
        xdo.keys("Tab")
        t = reader.wait(lambda t: focused_name(t) == FIELD, limit=10)
        xdo.keys("Return")
        t = reader.wait(lambda t: t.find("text", FAILED) is not None, limit=120)
        c.check(t.find("text", FAILED) is not None, "keys: Enter in the field installs (and fails)",
                repr(t))
        c.check(focused_name(t) == "Réessayer", "keys: the focus on \"Réessayer\"", str(t.focus))
        time.sleep(1)
        xdo.keys("Escape")
        time.sleep(1.5)
        t = reader.tree()
        c.check(proc.poll() is None and t is not None and t.find("text", FAILED) is not None,
                "keys: Escape closes nothing on the failure page")
        if t is None or proc.poll() is not None:
            return

        # Both clicks of a double-click on "Réessayer": the second lands
        # where the folder page shows "Annuler".
        x, y = t.where(t.find("button", "Réessayer"))
        xdo.run("mousemove", "--window", wid, "--sync", x, y)
        time.sleep(0.5)
        xdo.run("click", "--repeat", "2", "--delay", "120", "1")
        t = reader.wait(lambda t: t.find("field", FIELD) is not None, limit=30)
        time.sleep(1)
        cancel = t.find("button", "Annuler") if t else None
        c.check(cancel is not None and t.where(cancel) and
                rect_of(cancel)[0] <= x < rect_of(cancel)[2] and
                rect_of(cancel)[1] <= y < rect_of(cancel)[3],
                "keys: \"Annuler\" lies under \"Réessayer\"", repr(cancel))
        c.check(proc.poll() is None and reader.tree().find("field", FIELD) is not None,
                "keys: a double-click on \"Réessayer\" leaves the folder page open")
        c.check(t is not None and t.find("field", FIELD).value == typed,
                "keys: with the folder text kept")

        elsewhere = "E:\\Lecteur d'écran"
        c.check(reader.set(FIELD, elsewhere), "keys: the reader sets the folder")
        t = reader.wait(lambda t: t.find("field", FIELD).value == elsewhere, limit=30)
        c.check(t.find("field", FIELD).value == elsewhere, "keys: the field shows it",
                t.find("field", FIELD).value)
        xdo.keys("Escape")
        status = h.wait_exit(proc, 30)
        c.check(status == 0, "keys: Escape on the folder page cancels, status 0", str(status))
    finally:
        h.stop(proc)


def main():
    a = h.arguments("program", "reader", "fake-powershell", "prefix", "work", "artifacts")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    work = h.fresh_dir(os.path.join(a.work, "window-access"))
    os.makedirs(a.artifacts, exist_ok=True)
    with h.WinePrefix(a.prefix) as prefix:
        prefix.install_fake_powershell(a.fake_powershell)
        reader_installs(c, prefix, a, work)
        keyboard(c, prefix, a, work)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
