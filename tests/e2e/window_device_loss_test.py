"""The window when its graphics device is lost, or refuses a frame, in the
middle of an installation, on a test build of the Windows installer
(korvel_window_faults.exe) whose device fails on demand, under Wine and Xvfb. The
installation waits at a gate the test opens, so that the failure falls while
it runs.

- The device can be made again: the window goes on drawing, and shows the
  completion page once the installation ends.
- It cannot (the font atlas's texture is refused on the device made again):
  no crash; the process stays alive until the installation has ended; the
  installation succeeds, and a box says that it is done, where, and that the
  shortcut and the launch were not made; status 0, the "Error: " line on
  standard error and as the box's last line.
- A Present fails without losing the device (out of memory): the same wait;
  this installation fails, and the box gives its message; status 1."""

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
    def __init__(self, a, name, extra_env, fault="KORVEL_TEST_PERTE"):
        self.work = h.fresh_dir(os.path.join(a.work, "device_loss", name))
        self.prog = h.Program(a.program, a.runner)
        self.reader = accessibility.Reader(self.prog.other(a.reader))
        self.probe = self.prog.other(a.probe)
        self.loss = os.path.join(self.work, "perte")
        self.gate = os.path.join(self.work, "porte")
        self.folder = os.path.join(self.work, "KORVEL")
        self.env = {fault: self.prog.os_path(self.loss),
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

    def lose_device(self, c, name, what="the lost device"):
        open(self.loss, "wb").close()
        end = time.time() + 120
        while os.path.exists(self.loss) and time.time() < end:
            time.sleep(0.2)
        c.check(not os.path.exists(self.loss), "%s: a frame meets %s" % (name, what))

    def box_after_installation(self, c, a, proc, wid, name):
        """Checks that the process waits for the installation at its gate
        (no end, no box), opens the gate, and returns the text of the box
        that comes once the installation has ended (None if none came);
        the box is dismissed."""
        time.sleep(3)
        c.check(proc.poll() is None and not self.boxes(wid),
                "%s: while the installation waits, the process neither ends nor says anything"
                % name, "status %r" % proc.poll())
        open(self.gate, "wb").close()
        box = None
        end = time.time() + 240
        while box is None and proc.poll() is None and time.time() < end:
            shown = self.boxes(wid)
            box = shown[0] if shown else None
            time.sleep(0.25)
        if box is None:
            return None
        c.check(os.path.exists(self.gate + ".fin"),
                "%s: the box comes once the installation has ended" % name)
        screen.screenshot(box, os.path.join(a.artifacts, "device-loss-%s-box.png"
                                            % name.replace(" ", "-")))
        r = self.probe.run(args=["box-text", p.TITLE], timeout=60)
        screen.Xdo(box).keys("Return")
        return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None

    @staticmethod
    def boxes(wid):
        shown = screen.xdotool("search", "--onlyvisible", "--name",
                               "^" + re.escape(p.TITLE) + "$").split()
        return [w for w in shown if w != wid]

    def error_detail(self, c, name):
        """The detail of the one "Error: " line on standard error."""
        err = h.read(self.err_path).decode("utf-8", "replace")
        c.check(err.startswith("Error: ") and err.count("\n") == 1 and err.endswith("\n"),
                "%s: one \"Error: \" line on standard error" % name, repr(err))
        return err[len("Error: "):].rstrip("\n")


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
    run = Run(a, "not_recovered", {"KORVEL_TEST_RECREATION": "police"})
    with open(run.err_path, "wb") as err, run.prog.windowed(run.work, env_extra=run.env,
                                                             stderr=err) as proc:
        wid = run.start_installation(c, proc, name)
        if wid is None:
            return
        run.lose_device(c, name)
        text = run.box_after_installation(c, a, proc, wid, name)
        status = h.wait_exit(proc, 60)
    c.check(len(h.files_below(run.folder)) == p.SAMPLE_FILES, "%s: 420 files installed" % name)
    detail = run.error_detail(c, name)
    c.check("font texture" in detail, "%s: the font atlas's texture was refused, and said so"
            % name, repr(detail))
    expected = (p.installed_box_start(run.prog.os_path(run.folder)) + "\n\n" + p.DETAIL_LABEL
                + detail)
    c.check(text == expected, "%s: the box says the installation is done, where, and what the "
            "window could not do" % name, repr(text))
    c.check(status == 0, "%s: status 0, the files being installed" % name, repr(status))


def refused_frame(c, a):
    name = "refused frame"
    run = Run(a, "refused_frame", {}, fault="KORVEL_TEST_REFUS")
    # Where no folder can be made: the installation fails at once when let go.
    blocker = os.path.join(run.work, "fichier")
    open(blocker, "wb").close()
    run.folder = os.path.join(blocker, "KORVEL")
    with open(run.err_path, "wb") as err, run.prog.windowed(run.work, env_extra=run.env,
                                                             stderr=err) as proc:
        wid = run.start_installation(c, proc, name)
        if wid is None:
            return
        run.lose_device(c, name, "a Present that fails")
        text = run.box_after_installation(c, a, proc, wid, name)
        status = h.wait_exit(proc, 60)
    detail = run.error_detail(c, name)
    c.check(detail.startswith("the frame could not be presented: "),
            "%s: the detail names the Present" % name, repr(detail))
    failure = "Impossible de créer le dossier %s : " % run.prog.os_path(run.folder)
    head = p.CANNOT_OPEN + "\n" + p.DRAWING_STOPPED_REASON + "\n\n" + p.NOT_COMPLETED + "\n"
    tail = "\n\n" + p.WITHOUT_WINDOW + "\n\n" + p.DETAIL_LABEL + detail
    c.check(text is not None and text.startswith(head + failure) and text.endswith(tail)
            and "\n" not in text[len(head):-len(tail)],
            "%s: the box gives the installation's failure, the way without the window and the "
            "detail" % name, repr(text))
    c.check(status == 1, "%s: status 1" % name, repr(status))


def main():
    a = h.arguments("program", "runner", "work", "artifacts", "reader",
                    probe="the program that reads a box's text from outside")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    os.makedirs(a.artifacts, exist_ok=True)
    recovered(c, a)
    not_recovered(c, a)
    refused_frame(c, a)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
