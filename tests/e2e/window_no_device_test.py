"""Windowed mode on a PC where no Direct3D 12 device can be made, neither on
the default adapter nor on the WARP software adapter (under Wine: no Vulkan
driver). A double-clicked installer has no visible standard error, so a box
titled like the window says, in French, that the window cannot show and
why, how to install without it (the variable and a command to copy), and
ends with the technical detail of the "Error: " line; it waits for "OK";
then the program ends with status 1 and that line, and the window itself
never shows. With the driver nothing of this happens: the window opens
alone. The box's screenshot is kept as a test artefact."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
import screen  # noqa: E402


def visible_windows(proc):
    """The program's mapped X windows titled like the installer window."""
    ours = set(screen.xdotool("search", "--pid", proc.pid).split())
    shown = screen.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(p.TITLE) + "$").split()
    return [w for w in shown if not ours or w in ours]


def wait_for_windows(proc, limit=60):
    deadline = time.time() + limit
    while time.time() < deadline and proc.poll() is None:
        found = visible_windows(proc)
        if found:
            return found
        time.sleep(0.25)
    return []


def no_device(c, prog, probe, work, artifacts):
    out_path, err_path = os.path.join(work, "stdout"), os.path.join(work, "stderr")
    absent_driver = {"VK_ICD_FILENAMES": os.path.join(work, "pas_de_pilote.json")}
    with open(out_path, "wb") as out, open(err_path, "wb") as err, \
            prog.windowed(work, env_extra=absent_driver, stdout=out, stderr=err) as proc:
        boxes = wait_for_windows(proc)
        c.check(len(boxes) == 1, "no device: one box titled like the window", str(boxes))
        if len(boxes) != 1:
            return
        box = boxes[0]
        size = screen.geometry(box)
        c.check((size.get("WIDTH"), size.get("HEIGHT")) != (p.WIDTH, p.HEIGHT),
                "no device: the box, not the installer window", str(size))
        screen.screenshot(box, os.path.join(artifacts, "no-device-box.png"))
        shown = probe.run(args=["box-text", p.TITLE], timeout=60)
        time.sleep(1)
        c.check(proc.poll() is None, "no device: the box waits for the user")
        screen.Xdo(box).keys("Return")
        status = h.wait_exit(proc, 30)
    c.check(status == 1, "no device: status 1 once the box is dismissed", str(status))
    err = h.read(err_path).decode("utf-8", "replace")
    c.check(err.startswith("Error: the Direct3D 12 device could not be created: ")
            and "WARP" in err and err.endswith("\n") and err.count("\n") == 1,
            "no device: the \"Error: \" line names both adapters' failures", repr(err))
    c.check(h.read(out_path) == b"", "no device: nothing on standard output")
    detail = err[len("Error: "):].rstrip("\n")
    text = shown.stdout.decode("utf-8", "replace")
    expected = (p.CANNOT_OPEN + "\n" + p.NO_DIRECT3D_REASON + "\n\n" + p.WITHOUT_WINDOW + "\n\n"
                + p.DETAIL_LABEL + detail)
    c.check(shown.returncode == 0 and text == expected,
            "no device: the box says why in French, how to install without the window, and "
            "ends with the technical detail", "%d %r" % (shown.returncode, text))


def with_driver(c, prog, work):
    err_path = os.path.join(work, "stderr-driver")
    with open(err_path, "wb") as err, prog.windowed(work, stderr=err) as proc:
        wid = screen.find_window(str(proc.pid), time.time() + 60)
        c.check(wid is not None, "with the driver: the window opens")
        if wid is None:
            return
        screen.wait_painted(wid, os.path.join(work, "driver.png"))
        c.check(visible_windows(proc) == [wid], "with the driver: no box beside the window",
                str(visible_windows(proc)))
        screen.close_box(wid)
        status = h.wait_exit(proc, 30)
    c.check(status == 0 and h.read(err_path) == b"",
            "with the driver: closed with status 0, nothing on standard error",
            "%s %r" % (status, h.read(err_path)))


def main():
    a = h.arguments("program", "runner", "work", "artifacts",
                    probe="the program that reads the box's text from outside")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    work = h.fresh_dir(os.path.join(a.work, "window-no-device"))
    os.makedirs(a.artifacts, exist_ok=True)
    prog = h.Program(a.program, a.runner)
    no_device(c, prog, prog.other(a.probe), work, a.artifacts)
    with_driver(c, prog, work)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
