"""An installer started from a downloads folder must not load DLLs planted
beside it under the names of the DLLs its window loads (Direct3D 12, DXGI,
the shader compiler). A careless program in the same folder does load them,
which shows the planted files would be found."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import screen  # noqa: E402

PLANTED = ["d3dcompiler_47.dll", "d3d12.dll", "dxgi.dll"]


def main():
    a = h.arguments("program", "runner", "work", "artifacts",
                    planted_dll="a DLL that leaves a marker file when loaded",
                    loader="a program that loads the DLL it is given by bare name")
    c = h.Checks()
    if not h.has_display(c):
        return c.finish()

    downloads = h.fresh_dir(os.path.join(a.work, "dll_planting", "Téléchargements"))
    installer = os.path.join(downloads, "KORVEL_Setup.exe")
    shutil.copy(a.program, installer)
    for name in PLANTED:
        shutil.copy(a.planted_dll, os.path.join(downloads, name))
    markers = [os.path.join(downloads, name + ".charge") for name in PLANTED]

    # The control: loading by bare name from that folder takes the planted one.
    prog = h.Program(installer, a.runner)
    loader = os.path.join(downloads, "chargeur.exe")
    shutil.copy(a.loader, loader)
    r = prog.other(loader).run(cwd=downloads, args=["d3dcompiler_47.dll"])
    c.check(r.returncode == 0 and os.path.exists(markers[0]),
            "control: a bare LoadLibraryW loads the planted d3dcompiler_47.dll")
    for m in markers:
        if os.path.exists(m):
            os.remove(m)

    # The installer, started from the same folder, draws its window (which
    # needs all three DLLs and compiles its shaders) without touching them.
    with prog.windowed(downloads) as proc:
        wid = screen.find_window(proc.pid, time.time() + 90)
        c.check(wid is not None, "the window opens")
        if wid is not None:
            os.makedirs(a.artifacts, exist_ok=True)
            shot = screen.wait_painted(wid, os.path.join(a.artifacts, "window_dll_planting.png"))
            c.check(screen.painted(shot), "the window is drawn with the system's Direct3D 12")
            screen.close_box(wid)
            status = proc.wait(timeout=60)
            c.check(status == 0, "the window closes normally", str(status))
        loaded = [os.path.basename(m) for m in markers if os.path.exists(m)]
        c.check(not loaded, "no planted DLL was loaded by the installer", str(loaded))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
