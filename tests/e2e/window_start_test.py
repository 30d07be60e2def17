"""The window's start as real Windows machines meet it, on the test build of
the Windows installer (korvel_window_faults.exe), under Wine and Xvfb.

- A window station nobody sees (a deployment tool running the installer as
  SYSTEM or as a service, forced by the test build: Wine starts no process
  on such a station) without the unattended mode's variable: no window and
  no box open; one "Error: " line in French naming the variable on standard
  error, and status 1 at once.
- A hardware device that is made but refuses the swap chain, the root
  signature, the pipeline or the font atlas's texture at the first start:
  everything is made again on the WARP software adapter, and the window
  draws its first picture there, as it does on the default adapter. (Wine 8
  has no WARP adapter, EnumWarpAdapter failing with E_NOTIMPL: the test build
  stands Wine's first adapter, the software Vulkan driver, in for it.)"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
import screen  # noqa: E402

NOBODY_SEES = ("Error: personne ne peut voir la fenêtre d'installation ici (pas de bureau "
               "interactif : service, ou compte SYSTEM) ; pour installer sans fenêtre, donnez le "
               "dossier d'installation dans la variable KORVEL_SETUP_SANS_FENETRE.\n")


def invisible_station(c, prog, work):
    folder = h.fresh_dir(os.path.join(work, "station"))
    r = prog.run(cwd=folder, unset=(p.UNATTENDED,), env_extra={"KORVEL_TEST_STATION": "invisible"},
                 timeout=60)
    c.check(r.returncode == 1, "invisible station: status 1", str(r.returncode))
    c.check(r.stderr.decode("utf-8", "replace") == NOBODY_SEES,
            "invisible station: the French \"Error: \" line naming the variable", repr(r.stderr))
    c.check(r.stdout == b"" and os.listdir(folder) == [],
            "invisible station: nothing on standard output, nothing written",
            repr(r.stdout) + " " + str(os.listdir(folder)))
    c.check(not screen.find_windows(p.TITLE), "invisible station: no window, no box")


def refused_on_first_device(c, prog, work, artifacts, what):
    name = "%s refused" % what
    folder = h.fresh_dir(os.path.join(work, what))
    journal = os.path.join(folder, "journal.txt")
    env = {"KORVEL_TEST_MATERIEL": what, "KORVEL_TEST_JOURNAL": prog.os_path(journal)}
    with prog.windowed(folder, env_extra=env) as proc:
        wid = screen.find_window(str(proc.pid), time.time() + 400)
        if not c.check(wid is not None, "%s: the window opens" % name, "status %r" % proc.poll()):
            return
        shot = screen.wait_painted(wid, os.path.join(artifacts, "warp-%s.png" % what))
        c.check(screen.painted(shot) and proc.poll() is None,
                "%s: the window draws its first picture" % name)
    lines = h.read(journal).decode().split() if os.path.exists(journal) else []
    made = [" ".join(lines[i:i + 2]) for i in range(0, len(lines), 2)]
    c.check("%s default" % what in made and "%s warp" % what in made and "police warp" in made,
            "%s: refused on the default adapter, all made again on WARP" % name, repr(made))


def main():
    a = h.arguments("program", "runner", "work", "artifacts")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()
    os.makedirs(a.artifacts, exist_ok=True)
    work = h.fresh_dir(os.path.join(a.work, "window_start"))
    prog = h.Program(a.program, a.runner)
    invisible_station(c, prog, work)
    for what in ("pipeline", "chaine"):
        refused_on_first_device(c, prog, work, a.artifacts, what)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
