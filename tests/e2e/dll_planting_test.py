"""An installer started from a downloads folder must not load DLLs planted
beside it under the names of the DLLs its window loads (Direct3D 12, DXGI,
the shader compiler). A careless program in the same folder does load them,
which shows the planted files would be found."""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from common import Checks, Program, fresh_dir  # noqa: E402
from window_test import find_window, painted, started, wait_painted, xdotool  # noqa: E402

PLANTED = ["d3dcompiler_47.dll", "d3d12.dll", "dxgi.dll"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--runner", required=True)
    ap.add_argument("--planted-dll", required=True)
    ap.add_argument("--loader", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--artifacts", required=True)
    a = ap.parse_args()
    c = Checks()
    if not os.environ.get("DISPLAY"):
        c.check(False, "a display is needed (scripts/test.sh starts Xvfb)")
        return c.finish()

    downloads = fresh_dir(os.path.join(a.work, "dll_planting", "Téléchargements"))
    installer = os.path.join(downloads, "KORVEL_Setup.exe")
    shutil.copy(a.program, installer)
    for name in PLANTED:
        shutil.copy(a.planted_dll, os.path.join(downloads, name))
    markers = [os.path.join(downloads, name + ".charge") for name in PLANTED]

    # The control: loading by bare name from that folder takes the planted one.
    loader = os.path.join(downloads, "chargeur.exe")
    shutil.copy(a.loader, loader)
    r = subprocess.run([a.runner, loader, "d3dcompiler_47.dll"], cwd=downloads,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    c.check(r.returncode == 0 and os.path.exists(markers[0]),
            "control: a bare LoadLibraryW loads the planted d3dcompiler_47.dll")
    for m in markers:
        if os.path.exists(m):
            os.remove(m)

    # The installer, started from the same folder, draws its window (which
    # needs all three DLLs and compiles its shaders) without touching them.
    prog = Program(installer, a.runner)
    with started(prog, downloads) as proc:
        wid = find_window(proc.pid, time.time() + 90)
        c.check(wid is not None, "the window opens")
        if wid is not None:
            os.makedirs(a.artifacts, exist_ok=True)
            shot = wait_painted(wid, os.path.join(a.artifacts, "window_dll_planting.png"))
            c.check(painted(shot), "the window is drawn with the system's Direct3D 12")
            xdotool("windowfocus", "--sync", wid)
            xdotool("key", "--window", wid, "alt+F4")
            status = proc.wait(timeout=60)
            c.check(status == 0, "the window closes normally", str(status))
        loaded = [os.path.basename(m) for m in markers if os.path.exists(m)]
        c.check(not loaded, "no planted DLL was loaded by the installer", str(loaded))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
