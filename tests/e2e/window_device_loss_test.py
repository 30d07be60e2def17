"""The window when its graphics device is lost in the middle of an
installation, on a test build of the Windows installer (device_loss.exe)
whose device is reported removed on demand, under Wine and Xvfb. The
installation waits at a gate the test opens, so that the loss falls while it
runs.

- The device can be made again: the window goes on drawing, and shows the
  completion page once the installation ends.
- It cannot: the process stays alive until the installation has ended, then
  ends with its "Error: " line, status 1 (after the box that says why)."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
import accessibility  # noqa: E402
import screen  # noqa: E402

FIELD = "Dossier d'installation"
SUCCESS_HEADING = (0x15, 0x80, 0x3D)  # #15803D


def shows_colour(shot, colour):
    return colour in set(shot.getdata())


class Run:
    def __init__(self, a, name, extra_env):
        self.work = h.fresh_dir(os.path.join(a.work, "device_loss", name))
        self.prog = h.Program(a.program, a.runner)
        self.reader = accessibility.Reader(self.prog.other(a.reader))
        self.loss = os.path.join(self.work, "perte")
        self.gate = os.path.join(self.work, "porte")
        self.folder = os.path.join(self.work, "KORVEL")
        self.env = {"KORVEL_TEST_PERTE": self.prog.os_path(self.loss),
                    "KORVEL_TEST_PORTE": self.prog.os_path(self.gate)}
        self.env.update(extra_env)
        self.err_path = os.path.join(self.work, "stderr")

    def start_installation(self, c, proc, name):
        """The window open and painted, the installation started and waiting
        at its gate; the window's X id, or None."""
        wid = screen.find_window(str(proc.pid), time.time() + 400)
        if not c.check(wid is not None, "%s: the window opens" % name):
            return None
        screen.wait_painted(wid, os.path.join(self.work, "first.png"))
        _, button = self.reader.find("button", "Installer", 120)
        c.check(button is not None and self.reader.set(FIELD, self.prog.os_path(self.folder))
                and self.reader.do("button", "Installer"),
                "%s: the installation is started" % name)
        c.check(h.wait_for_file(self.gate + ".attente", 120),
                "%s: the installation runs" % name)
        return wid

    def lose_device(self, c, name):
        open(self.loss, "wb").close()
        end = time.time() + 120
        while os.path.exists(self.loss) and time.time() < end:
            time.sleep(0.2)
        c.check(not os.path.exists(self.loss), "%s: a frame meets the lost device" % name)


def recovered(c, a):
    name = "made again"
    run = Run(a, "recovered", {})
    with open(run.err_path, "wb") as err, run.prog.windowed(run.work, env_extra=run.env,
                                                             stderr=err) as proc:
        wid = run.start_installation(c, proc, name)
        if wid is None:
            return
        run.lose_device(c, name)
        open(run.gate, "wb").close()
        c.check(h.wait_for_file(run.gate + ".fin", 240), "%s: the installation ends" % name)
        shot_path = os.path.join(a.artifacts, "device-loss-recovered.png")
        end = time.time() + 240
        shot = screen.screenshot(wid, shot_path)
        while not shows_colour(shot, SUCCESS_HEADING) and time.time() < end:
            time.sleep(0.5)
            shot = screen.screenshot(wid, shot_path)
        c.check(shows_colour(shot, SUCCESS_HEADING) and proc.poll() is None,
                "%s: the window draws on, up to the completion page" % name,
                "status %r" % proc.poll())
        c.check(len(h.files_below(run.folder)) == 420, "%s: 420 files installed" % name)
        screen.close_box(wid)
        status = h.wait_exit(proc, 60)
    c.check(status == 0 and h.read(run.err_path) == b"",
            "%s: closed with status 0, nothing on standard error" % name,
            "%r %r" % (status, h.read(run.err_path)))


def not_recovered(c, a):
    name = "not made again"
    run = Run(a, "not_recovered", {"KORVEL_TEST_RECREATION": "echec"})
    with open(run.err_path, "wb") as err, run.prog.windowed(run.work, env_extra=run.env,
                                                             stderr=err) as proc:
        wid = run.start_installation(c, proc, name)
        if wid is None:
            return
        run.lose_device(c, name)
        # The process may not end while the installation waits at its gate:
        # an end now would take the installation with it, which then never
        # reaches its end (no ".fin").
        open(run.gate, "wb").close()
        # The failure comes in a box titled like the window, once the
        # installation has ended.
        box = None
        end = time.time() + 240
        while box is None and proc.poll() is None and time.time() < end:
            shown = screen.xdotool("search", "--onlyvisible", "--name",
                              "^" + re.escape(p.TITLE) + "$").split()
            others = [w for w in shown if w != wid]
            box = others[0] if others else None
            time.sleep(0.25)
        if box is not None:
            screen.screenshot(box, os.path.join(a.artifacts, "device-loss-box.png"))
            screen.Xdo(box).keys("Return")
        status = h.wait_exit(proc, 60)
    c.check(os.path.exists(run.gate + ".fin"),
            "%s: the process lived until the installation had ended" % name)
    c.check(len(h.files_below(run.folder)) == 420, "%s: 420 files installed" % name)
    err = h.read(run.err_path).decode("utf-8", "replace")
    c.check(status == 1 and err.startswith("Error: ") and err.count("\n") == 1,
            "%s: then the \"Error: \" line and status 1" % name, "%r %r" % (status, err))


def main():
    a = h.arguments("program", "runner", "work", "artifacts", "reader")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    os.makedirs(a.artifacts, exist_ok=True)
    recovered(c, a)
    not_recovered(c, a)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
