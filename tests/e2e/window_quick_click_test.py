"""A click as quick as a machine makes it (press and release in one go) still
counts: "Annuler" pressed that way closes the window with status 0."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from common import Checks, Program  # noqa: E402
from window_test import find_window, geometry, started, wait_painted, xdotool  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--runner", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    c = Checks()
    if not os.environ.get("DISPLAY"):
        c.check(False, "a display is needed (scripts/test.sh starts Xvfb)")
        return c.finish()
    os.makedirs(a.work, exist_ok=True)
    prog = Program(a.program, a.runner)
    with started(prog, a.work) as proc:
        wid = find_window(proc.pid, time.time() + 90)
        c.check(wid is not None, "the window opens")
        if wid is None:
            return c.finish()
        wait_painted(wid, os.path.join(a.work, "quick_click.png"))
        g = geometry(wid)
        # "Annuler" sits left of "Installer" (at least 110 wide, 24 from the
        # right edge) in the bar at the bottom.
        xdotool("mousemove", str(g["X"] + g["WIDTH"] - 24 - 110 - 8 - 40), str(g["Y"] + g["HEIGHT"] - 27))
        time.sleep(0.5)
        xdotool("click", "1")  # press and release in one go
        try:
            status = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            status = None
        c.check(status == 0, "a quick click on Annuler closes the window with status 0", str(status))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
