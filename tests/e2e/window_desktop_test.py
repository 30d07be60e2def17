"""The installer window among the other windows of a desktop, on the real
Windows executable under Wine and Xvfb with a window manager (openbox):

- one installer window at a time: a second start while the first installer
  is still starting, and a third while its window is minimised, end with
  status 0 without a window of their own, and the third brings the first
  window back, restored and in front; an unattended installation meanwhile
  is not affected;
- the edges of the folder field, the checkboxes and the progress bar,
  measured on screenshots against what surrounds them (WCAG 2.1 contrast);
- the folder dialog is modal: owned by the window, which takes no click while
  it is open, and keeps its picture when the dialog is moved off it;
- the taskbar and a minimised window: an installation that ends while the
  window is minimised is collected at once and flashes the window's button
  (seen as the request Wine sends the window manager for FlashWindowEx),
  one that fails in front of the user does not flash; and the taskbar button
  is given its state once it exists. Wine's taskbar does nothing with the
  progress and logs only the first call of each kind, so the sequence of
  states is covered by the unit tests of the taskbar button.

Screenshots are kept in the artefacts folder."""

import ctypes
import ctypes.util
import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from harness import windows_path  # noqa: E402
import product as p  # noqa: E402
from product import CENTRAL_FILL, SAMPLE_FILES, WHITE  # noqa: E402
import screen  # noqa: E402

DIALOG_TITLE = "Dossier d'installation de KORVEL"
# What Wine's taskbar logs of each call it gets (it shows nothing itself).
TASKBAR_LOG = "-all,fixme+explorerframe"
TBPF_NOPROGRESS = 0


BORDER = p.CONTROL_BORDER


class Installer:
    """The installer's window, with the probe that looks at it from another
    Windows process."""

    def __init__(self, prog, probe, proc, wid, artifacts):
        self.prog, self.probe, self.proc, self.wid = prog, probe, proc, wid
        self.artifacts = artifacts
        self.xdo = screen.Xdo(wid)

    def state(self):
        """The probe's view: windows, visible, iconic, enabled, foreground,
        popup, as numbers."""
        r = self.probe.run(args=["state"], timeout=60)
        return {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", r.stdout.decode())}

    def shot(self, name):
        path = os.path.join(self.artifacts, "desktop_%s.png" % name)
        print("screenshot: " + path)
        return screen.screenshot(self.wid, path)

    def net_state(self):
        """The window manager's view of the window: WM_STATE and _NET_WM_STATE."""
        return subprocess.run(["xprop", "-id", self.wid, "WM_STATE", "_NET_WM_STATE"],
                              stdout=subprocess.PIPE, text=True).stdout

    def wait(self, what, limit=60, step=0.2):
        """Waits until `what()` is true; its last value."""
        end = time.time() + limit
        value = what()
        while not value and time.time() < end:
            time.sleep(step)
            value = what()
        return value


def iconic(net_state):
    return "window state: Iconic" in net_state


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class FlashRequests:
    """Wine turns FlashWindowEx into a request to the window manager to mark
    the window as demanding attention (a _NET_WM_STATE client message sent
    to the root window). Wine sends it to the root's substructure listeners
    only, which openbox is not, so the window manager never shows it: this
    listens on the root window and keeps the windows for which a mark was
    asked, in order."""

    CLIENT_MESSAGE = 33
    SUBSTRUCTURE_NOTIFY = 1 << 19
    ADD = 1

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x = x
        self._display = x.XOpenDisplay(None)
        self._state = x.XInternAtom(self._display, b"_NET_WM_STATE", 0)
        self._attention = x.XInternAtom(self._display, b"_NET_WM_STATE_DEMANDS_ATTENTION", 0)
        x.XSelectInput(self._display, x.XDefaultRootWindow(self._display),
                       self.SUBSTRUCTURE_NOTIFY)
        x.XFlush(self._display)
        self._lock = threading.Lock()
        self._windows = []
        self._stop = False
        self._thread = threading.Thread(target=self._listen, daemon=True)
        self._thread.start()

    def _listen(self):
        event = _Event()
        while not self._stop:
            while self._x.XPending(self._display):
                self._x.XNextEvent(self._display, ctypes.byref(event))
                m = event.client
                if (event.type == self.CLIENT_MESSAGE and m.message_type == self._state and
                        m.l[0] == self.ADD and self._attention in (m.l[1], m.l[2])):
                    with self._lock:
                        self._windows.append(m.window)
            time.sleep(0.02)

    def count(self, wid):
        """How many times a mark was asked for window `wid` so far."""
        with self._lock:
            return self._windows.count(int(wid))

    def close(self):
        self._stop = True
        self._thread.join()
        self._x.XCloseDisplay(self._display)


# ---------------------------------------------------------------------------
# The edges of the controls

def edge_contrasts(shot, edge, outside, inside):
    """The edge pixel's contrast against the pixel outside the control and
    the one inside it, after checking that the edge is drawn in the edge
    colour."""
    px = shot.load()
    return (px[edge], screen.contrast(px[edge], px[outside]), screen.contrast(px[edge], px[inside]))


def check_edge(c, what, measured):
    colour, out_ratio, in_ratio = measured
    print("%s: edge %s, contrast %.2f:1 against the area, %.2f:1 against its fill"
          % (what, p.hex_colour(colour), out_ratio, in_ratio))
    c.check(screen.near(colour, BORDER, 2) and out_ratio >= 3.0 and in_ratio >= 3.0,
            "%s: a 1-pixel edge at 3:1 or more against the area and its fill" % what,
            str(measured))


def check_field_edge(c, shot):
    """The field's left edge, halfway down: the area left of it, white right of
    it; and its top edge, above the text."""
    lay = screen.Layout(shot)
    field = screen.folder_field(shot, lay)
    if not c.check(field is not None, "the folder field is found"):
        return
    x0, top, x1, bottom = field  # top is the first white row, under the edge
    middle = (top + bottom) // 2
    check_edge(c, "folder field, left",
               edge_contrasts(shot, (x0, middle), (x0 - 1, middle), (x0 + 1, middle)))
    check_edge(c, "folder field, top",
               edge_contrasts(shot, (x0 + 20, top - 1), (x0 + 20, top - 2), (x0 + 20, top)))
    c.check(x1 - x0 == 394, "the field keeps its width of 394 with its edge", str(field))


def check_progress_edge(c, shot):
    """The progress bar's edge over the empty part at its right end: the
    bar's rows down its last column inside its right edge, which neither the
    filled part (until the very end) nor the percentage reaches. The
    installation may be held late: on two cores under software drawing the
    progress page's first frame can come when it is nearly done."""
    lay = screen.Layout(shot)
    px = shot.load()
    x = lay.right - 2
    rows = [y for y in range(lay.top, lay.bar_top) if px[x, y] != CENTRAL_FILL]
    bar = screen.runs_of(y for y in rows if px[x, y] == BORDER or px[x, y] == WHITE)
    if not c.check(bar and bar[-1][1] - bar[-1][0] == 22, "the progress bar is 22 high",
                   str(bar)):
        return
    y0, y1 = bar[-1]
    check_edge(c, "progress bar, top of its empty part",
               edge_contrasts(shot, (x, y0), (x, y0 - 1), (x, y0 + 1)))
    check_edge(c, "progress bar, right end",
               edge_contrasts(shot, (lay.right - 1, (y0 + y1) // 2),
                              (lay.right, (y0 + y1) // 2), (lay.right - 2, (y0 + y1) // 2)))


def check_checkbox_edges(c, shot):
    """Each checkbox's left edge at the area's left margin."""
    lay = screen.Layout(shot)
    px = shot.load()
    boxes = screen.runs_of(y for y in range(lay.top + 80, lay.top + 200) if px[lay.left + 2, y] == WHITE)
    boxes = [b for b in boxes if b[1] - b[0] >= 15]
    if not c.check(len(boxes) == 2, "two checkboxes", str(boxes)):
        return
    for n, (y0, y1) in enumerate(boxes, 1):
        middle = (y0 + y1) // 2
        check_edge(c, "checkbox %d" % n, edge_contrasts(shot, (lay.left, middle),
                                                        (lay.left - 1, middle),
                                                        (lay.left + 1, middle)))


# ---------------------------------------------------------------------------
# The parts of the test

def second_start_while_starting(c, prog, work):
    """The first installer is starting (no window yet): a second start ends
    with status 0 and makes no window. Returns the first installer's process,
    which writes on a slow disk: its installations last seconds, so that the
    test can hold one before its end on a fast machine too."""
    err = open(os.path.join(work, "first.err"), "wb")
    slow, output = h.slow_disk(work)
    c.check(slow is not None, "the first installer's slow disk is built", output)
    first = prog.start(work, env_extra={"WINEDEBUG": TASKBAR_LOG, "LD_PRELOAD": slow or ""},
                       unset=(p.UNATTENDED,), stderr=err)
    time.sleep(1.0)
    started = time.time()
    second = prog.run(cwd=work, unset=(p.UNATTENDED,), timeout=400)
    print("second start ended after %.1f s" % (time.time() - started))
    c.check(second.returncode == 0 and second.stdout == b"" and second.stderr == b"",
            "a second start while the first is starting ends with status 0, silently",
            repr((second.returncode, second.stdout, second.stderr)))
    return first


def third_start_restores(c, win, work):
    """The window minimised, a third start brings it back, restored and in
    front, and ends with status 0."""
    win.xdo.run("windowminimize", "--sync", win.wid)
    c.check(win.wait(lambda: win.state().get("iconic") == 1, 30), "the window is minimised")
    started = time.time()
    third = win.prog.run(cwd=work, unset=(p.UNATTENDED,), timeout=120)
    print("third start ended after %.1f s" % (time.time() - started))
    c.check(third.returncode == 0, "a third start ends with status 0", str(third.returncode))
    state = win.wait(lambda: (lambda s: s if s.get("iconic") == 0 and s.get("foreground") == 1
                              else None)(win.state()), 30)
    c.check(state is not None and state.get("windows") == 1,
            "the first window is restored and in front, the only one", str(win.state()))
    active = screen.xdotool("getactivewindow").strip()
    c.check(active == win.wid, "it is the active window on the desktop", active)


def unattended_meanwhile(c, prog, work):
    dest = os.path.join(work, "sans fenetre")
    r = prog.run(env_extra={p.UNATTENDED: windows_path(dest)}, cwd=work, timeout=300)
    c.check(r.returncode == 0 and r.stdout.decode() == p.summary(SAMPLE_FILES, 0),
            "an unattended installation while the window is open runs as usual",
            repr((r.returncode, r.stdout)))


def folder_dialog_is_modal(c, win, folder_shot):
    """"Parcourir…": the dialog belongs to the window, which keeps its picture
    and takes no click until the dialog closes."""
    lay = screen.Layout(folder_shot)
    field = screen.folder_field(folder_shot, lay)
    middle = (field[1] + field[3]) // 2
    browse = screen.boxes_on_row(folder_shot, middle, CENTRAL_FILL, lay.left, lay.right)[-1]
    win.xdo.click((browse[0] + browse[1]) // 2, middle)
    dialog = win.wait(lambda: (screen.find_windows(DIALOG_TITLE) or [None])[0], 60)
    if not c.check(dialog is not None, "the folder dialog opens"):
        return
    owner = subprocess.run(["xprop", "-id", dialog, "WM_TRANSIENT_FOR"], stdout=subprocess.PIPE,
                           text=True).stdout
    c.check(re.search(r"# 0x0*%x\b" % int(win.wid), owner) is not None,
            "the dialog is owned by the installer window", owner.strip())
    state = win.wait(lambda: (lambda s: s if s.get("popup") == 1 else None)(win.state()), 30)
    c.check(state is not None and state.get("enabled") == 0,
            "the window is disabled while the dialog is open", str(state))

    # Over the window, then off it: the window shows its picture again.
    g = screen.geometry(win.wid)
    win.xdo.run("windowmove", "--sync", dialog, g["X"], g["Y"])
    time.sleep(1.0)
    win.xdo.run("windowmove", "--sync", dialog, g["X"] + g["WIDTH"] + 20, g["Y"])
    time.sleep(2.0)
    uncovered = win.shot("dialog_moved_off")
    px, before = uncovered.load(), folder_shot.load()
    rows = [y for y in range(uncovered.height) if not field[1] - 12 <= y <= field[3] + 12]
    same = sum(1 for y in rows for x in range(uncovered.width) if px[x, y] == before[x, y])
    share = same / float(len(rows) * uncovered.width)
    print("uncovered window: %.2f%% of its pixels as before the dialog" % (100 * share))
    c.check(share > 0.99, "the window shows its picture again where the dialog was")

    # "Annuler" would close the window: it takes no click now.
    boxes = screen.button_boxes(uncovered, lay)
    if c.check(len(boxes) == 2, "the bar's two buttons are seen", str(boxes)):
        win.xdo.click((boxes[1][0] + boxes[1][1]) // 2, lay.bar_row)
        time.sleep(2.0)
        c.check(win.proc.poll() is None and dialog in screen.find_windows(DIALOG_TITLE),
                "a click on \"Annuler\" does nothing while the dialog is open")
        stacking = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"],
                                  stdout=subprocess.PIPE, text=True).stdout
        order = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", stacking)]
        c.check(int(dialog) in order and int(win.wid) in order and
                order.index(int(dialog)) > order.index(int(win.wid)),
                "the dialog stays in front of the window", stacking.strip())

    win.xdo.run("windowfocus", "--sync", dialog)
    win.xdo.run("key", "Escape")
    c.check(win.wait(lambda: dialog not in screen.find_windows(DIALOG_TITLE), 30),
            "Escape closes the dialog")
    state = win.wait(lambda: (lambda s: s if s.get("enabled") == 1 else None)(win.state()), 30)
    c.check(state is not None and state.get("popup") == 0, "the window takes input again",
            str(state))


def taskbar_calls(err_path):
    """What Wine's taskbar logged of the window's calls, in order:
    ("state", flags) and ("value", done, total). It logs only the first
    call of each kind in a process."""
    text = h.read(err_path).decode("utf-8", "replace")
    calls = []
    for m in re.finditer(r"taskbar_list_SetProgress(State|Value) .*?(?:flags ([0-9a-f]+)|"
                         r"ullCompleted ([0-9a-f]+), ullTotal ([0-9a-f]+))", text):
        if m.group(1) == "State":
            calls.append(("state", int(m.group(2), 16)))
        else:
            calls.append(("value", int(m.group(3), 16), int(m.group(4), 16)))
    return calls


def type_folder(win, shot, folder):
    lay = screen.Layout(shot)
    field = screen.folder_field(shot, lay)
    win.xdo.click((field[0] + field[2]) // 2, (field[1] + field[3]) // 2)
    win.xdo.keys("ctrl+a")
    win.xdo.type(folder)
    win.xdo.park()


def press(win, shot, n):
    lay = screen.Layout(shot)
    x0, x1 = screen.button_boxes(shot, lay)[n]
    win.xdo.click((x0 + x1) // 2, lay.bar_row)


def failure_in_front(c, win, work, err_path, flashes):
    """A failed installation in front of the user: the taskbar is given the
    progress from the start (the first value Wine logs: none done, out of a
    thousand), and the button does not flash; "Réessayer" leads back."""
    blocker = os.path.join(work, "un fichier")
    with open(blocker, "wb") as f:
        f.write(b"x")
    shot = win.shot("before_failure")
    type_folder(win, shot, windows_path(os.path.join(blocker, "KORVEL")))
    press(win, win.shot("typed_failure"), 0)
    win.xdo.park()
    calls = win.wait(lambda: [call for call in taskbar_calls(err_path) if call[0] == "value"], 60)
    c.check(calls == [("value", 0, 1000)],
            "the installation's start is told to the taskbar in thousandths",
            str(taskbar_calls(err_path)))
    failed = win.wait(lambda: (lambda shot: shot if screen.pixels_like(
        shot, p.FAILURE, (28, screen.Layout(shot).top, 532, screen.Layout(shot).top + 40), 4) > 20
        else None)(win.shot("failed")), 60)
    if not c.check(failed is not None, "the failure page shows"):
        return
    time.sleep(1.0)
    c.check(flashes.count(win.wid) == 0, "no flash for a failure seen in front")
    press(win, failed, 1)  # "Réessayer"
    win.xdo.park()


def minimised_installation(c, win, work, flashes):
    """An installation that ends while the window is minimised: the outcome
    is collected at once (the button flashes while the window is still
    minimised), and the restored window shows the completion page."""
    dest = os.path.join(work, "Minimisee", "KORVEL")
    shot = win.wait(lambda: (lambda shot: shot if screen.folder_field(shot, screen.Layout(shot))
                             else None)(win.shot("before_install")), 60)
    type_folder(win, shot, windows_path(dest))
    press(win, win.shot("typed"), 0)

    # Hold the whole installer still as soon as its worker has made the
    # folder, to photograph the progress page and minimise the window before
    # the installation can end.
    if not c.check(h.wait_for_file(dest, limit=120, step=0.01), "the installation starts"):
        return
    progress = None
    for _ in range(100):
        os.kill(win.proc.pid, signal.SIGSTOP)
        progress = win.shot("progress")
        if screen.near(progress.getpixel((screen.Layout(progress).right - 10, screen.Layout(progress).bar_row)),
                  screen.blend(p.ACCENT, p.BAR_FILL, 0.6), 3):
            break
        os.kill(win.proc.pid, signal.SIGCONT)
        time.sleep(0.03)
    remaining = SAMPLE_FILES - len(h.files_below(dest))
    print("held with %d files still to write" % remaining)
    c.check(remaining > 0, "the installation is held before its end")
    check_progress_edge(c, progress)
    win.xdo.run("windowminimize", win.wid)
    c.check(win.wait(lambda: iconic(win.net_state()), 30), "the window is minimised meanwhile")
    os.kill(win.proc.pid, signal.SIGCONT)

    c.check(win.wait(lambda: len(h.files_below(dest)) == SAMPLE_FILES, 300),
            "the installation completes")
    c.check(win.wait(lambda: flashes.count(win.wid) == 1, 60) and iconic(win.net_state()) and
            win.state().get("iconic") == 1,
            "the outcome is taken and the button flashes while the window is still minimised",
            "%d flashes, %s" % (flashes.count(win.wid), win.net_state()))

    win.xdo.run("windowactivate", "--sync", win.wid)
    done = win.wait(lambda: (lambda shot: shot if screen.pixels_like(
        shot, p.SUCCESS, (28, screen.Layout(shot).top, 532, screen.Layout(shot).top + 40), 4) > 20
        else None)(win.shot("done")), 60)
    if c.check(done is not None, "the restored window shows the completion page"):
        win.xdo.park()
        check_checkbox_edges(c, win.shot("done"))
    c.check(flashes.count(win.wid) == 1, "one flash for one installation")


def main():
    a, c, work = h.window_test_start(
        "desktop", probe="the program that looks at the installer's window from outside")
    if work is None:
        return c.finish()
    prog = h.Program(a.program, a.runner)
    probe = prog.other(a.probe)
    with screen.window_manager():
        first = second_start_while_starting(c, prog, work)
        try:
            wid = screen.find_window(first.pid, time.time() + 400)
            if not c.check(wid is not None, "the first installer's window opens"):
                return c.finish()
            win = Installer(prog, probe, first, wid, a.artifacts)
            state = win.wait(lambda: (lambda s: s if s.get("visible") == 1 else None)(
                win.state()), 300)
            c.check(state is not None and state.get("windows") == 1,
                    "one installer window, the first one's", str(state))
            screen.wait_painted(wid, os.path.join(a.artifacts, "desktop_start.png"), 300)

            third_start_restores(c, win, work)
            unattended_meanwhile(c, prog, work)

            win.xdo.park()
            folder = win.shot("folder")
            check_field_edge(c, folder)
            folder_dialog_is_modal(c, win, folder)

            err_path = os.path.join(work, "first.err")
            # Wine's desktop never announces the taskbar button: the probe
            # does it in its place.
            probe.run(args=["taskbar-button-created"], timeout=60)
            c.check(win.wait(lambda: taskbar_calls(err_path) == [("state", TBPF_NOPROGRESS)], 30),
                    "once the button exists, the taskbar is told there is no progress",
                    str(taskbar_calls(err_path)))
            flashes = FlashRequests()
            try:
                failure_in_front(c, win, work, err_path, flashes)
                minimised_installation(c, win, work, flashes)
            finally:
                flashes.close()

            win.xdo.close_box()
            c.check(h.wait_exit(first, 60) == 0, "the close box ends the installer, status 0")
        finally:
            h.stop(first)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
