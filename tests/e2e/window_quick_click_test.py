"""A click as quick as a machine makes it (press and release in one go) still
counts: "Annuler" pressed that way closes the window with status 0."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import accessibility  # noqa: E402
import screen  # noqa: E402


def main():
    a = h.arguments("program", "runner", "reader", "work")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    work = os.path.join(a.work, "quick_click")
    os.makedirs(work, exist_ok=True)
    prog = h.Program(a.program, a.runner)
    with prog.windowed(work) as proc:
        wid = screen.find_window(proc.pid, time.time() + 90)
        c.check(wid is not None, "the window opens")
        if wid is None:
            return c.finish()
        screen.wait_painted(wid, os.path.join(work, "quick_click.png"))
        tree, cancel = accessibility.Reader(prog.other(a.reader)).find("button", "Annuler")
        status = None
        if cancel is not None:
            screen.xdotool("mousemove", "--window", wid, *tree.where(cancel))
            time.sleep(0.5)
            screen.xdotool("click", "1")  # press and release in one go
            status = h.wait_exit(proc, 20)
        c.check(status == 0, "a quick click on Annuler closes the window with status 0",
                "status %s, tree %r" % (status, tree))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
