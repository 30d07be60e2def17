"""A start of the installer that finds the session's installer claim held by
a process that shows no window (a stuck installer, or another program using
the name) does not wait silently and end: after a short wait it opens its
own window, which draws its first picture. Under Wine and Xvfb."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import screen  # noqa: E402


def main():
    a, c, work = h.window_test_start(
        "claim", holder="the program that holds the claim and shows nothing")
    if work is None:
        return c.finish()
    prog = h.Program(a.program, a.runner)
    holder_prog = prog.other(a.holder)
    ready = os.path.join(work, "ready")
    release = os.path.join(work, "release")
    with holder_prog.started(work, args=[prog.os_path(ready), prog.os_path(release)]) as holder:
        if not c.check(h.wait_for_file(ready, 120), "the holder holds the claim",
                       "status %r" % holder.poll()):
            return c.finish()
        with prog.windowed(work) as installer:
            started = time.time()
            # Before, such a start waited a minute for a window and ended with
            # none: a window at all tells the new way from the old.
            wid = screen.find_window(installer.pid, time.time() + 400)
            print("window after %.1f s" % (time.time() - started))
            c.check(wid is not None and installer.poll() is None,
                    "the installer opens its own window while the claim is held",
                    "window %r, status %r" % (wid, installer.poll()))
            if wid is not None:
                shot = screen.wait_painted(wid, os.path.join(a.artifacts, "claim_held.png"), 300)
                c.check(screen.painted(shot), "the window draws its first picture")
        open(release, "wb").close()
        c.check(h.wait_exit(holder, 60) == 0, "the holder lets go and ends")
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
