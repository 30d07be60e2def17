"""The unattended installation on file systems, rights and states that Wine
does not have, each answered by a test build of the installer as Windows
answers (tests/fault_builds/volumes.cpp, which cites the page each answer
follows), through the installer's real Windows code: a FAT32 or exFAT stick,
folders one may only pass through, junctions by their owners, a leftover
that a virus scanner holds, an oplock whose holder acknowledges its break or
never does. Each case gives what the same case gives natively: every file,
or status 1, the exact line, and nothing written where a refused link
leads."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402
from product import SAMPLE_FILES, SAMPLE_SYMBOLS, UNATTENDED, summary  # noqa: E402

FIRST = summary(SAMPLE_FILES, 0)
UPDATE = summary(SAMPLE_FILES - SAMPLE_SYMBOLS, SAMPLE_SYMBOLS)


def main():
    a = h.arguments("program", "runner", "work")
    prog = h.Program(a.program, a.runner)
    work = h.fresh_dir(os.path.join(a.work, "volumes"))
    c = h.Checks()
    win = prog.os_path

    def install(target, cases, rights="standard"):
        r = prog.run({UNATTENDED: win(target), "KORVEL_TEST_VOLUMES": "|".join(cases),
                      "KORVEL_TEST_DROITS": rights})
        return r.returncode, r.stdout.decode("utf-8", "replace")

    def folder(*names):
        path = os.path.join(work, *names)
        os.makedirs(path, exist_ok=True)
        return path

    def check_installed(what, result, target, line=FIRST, files=SAMPLE_FILES):
        status, out = result
        c.check(status == 0 and out == line, what + ": the summary, status 0", repr(out))
        found = len(h.files_below(target))
        c.check(found == files, what + ": %d files" % files, str(found))

    def check_refused(what, result, line, elsewhere=None):
        status, out = result
        c.check(status == 1 and out == line + "\n", what + ": status 1 and the line",
                "%d %r" % (status, out))
        if elsewhere is not None:
            c.check(h.tree(elsewhere) == [], what + ": nothing where the link leads",
                    str(h.tree(elsewhere)[:5]))

    # A stick: no tag query, no POSIX deletion. A first installation, then
    # an update, whose symbol files are looked at and kept.
    stick = folder("fat", "cle")
    target = os.path.join(stick, "KORVEL")
    check_installed("FAT volume, first installation", install(target, ["fat=" + win(stick)]),
                    target)
    check_installed("FAT volume, update", install(target, ["fat=" + win(stick)]), target, UPDATE)

    # D:\Donnees\Projets\alice\KORVEL where the user holds no right on
    # Donnees (only FILE_READ_ATTRIBUTES through the list right on its
    # parent) nor on Projets (nothing at all).
    data = folder("passage", "Donnees")
    projects = folder("passage", "Donnees", "Projets")
    target = os.path.join(projects, "alice", "KORVEL")
    passage = ["passage=" + win(data), "ferme=" + win(projects)]
    check_installed("below folders one may only pass through", install(target, passage), target)
    # Elevated, every folder on the way must be opened and judged.
    status, out = install(os.path.join(projects, "bob", "KORVEL"), passage, "administrateur")
    c.check(status == 1 and out.startswith(p.TARGET_NOT_CREATED.format(
        win(os.path.join(projects, "bob", "KORVEL")), "")) and out.endswith(" (os error 5)\n"),
        "elevated, a folder that cannot be opened on the way: status 1 and the line", repr(out))

    # Junctions by their owners: another user's, as the target, on the way
    # and below the target; an administrator's, followed; this user's, which
    # the redirection-trust policy refuses to an elevated process.
    elsewhere = folder("liens", "ailleurs")
    link = folder("liens", "KORVEL")
    check_refused("another user's junction as the target",
                  install(link, ["lien-autre=%s>%s" % (win(link), win(elsewhere))]),
                  p.TARGET_NOT_CREATED.format(win(link), p.UNTRUSTED_LINK.format(win(link))),
                  elsewhere)
    way = folder("liens", "chemin")
    target = os.path.join(way, "KORVEL")
    check_refused("another user's junction on the way",
                  install(target, ["lien-autre=%s>%s" % (win(way), win(elsewhere))], "administrateur"),
                  p.TARGET_NOT_CREATED.format(win(target), p.UNTRUSTED_LINK.format(win(way))),
                  elsewhere)
    target = folder("liens", "cible", "KORVEL")
    symbols = folder("liens", "cible", "KORVEL", "symboles")
    check_refused("another user's junction as symboles, run as SYSTEM",
                  install(target, ["lien-autre=%s>%s" % (win(symbols), win(elsewhere))],
                          "administrateur"),
                  p.FOLDER_NOT_CREATED.format(win(symbols), p.UNTRUSTED_LINK.format(win(symbols))),
                  elsewhere)
    check_refused("this user's junction refused by the redirection-trust policy",
                  install(target, ["lien-refuse=%s>%s" % (win(symbols), win(elsewhere))],
                          "administrateur"),
                  p.FOLDER_NOT_CREATED.format(win(symbols), p.REFUSED_LINK.format(win(symbols))),
                  elsewhere)
    shared = folder("liens", "bibliotheque")
    admin = ["lien-admin=%s>%s" % (win(symbols), win(shared))]
    check_installed("an administrator's junction as symboles is followed",
                    install(target, admin, "administrateur"), target, files=SAMPLE_FILES - SAMPLE_SYMBOLS)
    c.check(len(h.files_below(shared)) == SAMPLE_SYMBOLS,
            "the symbol files are where the administrator's junction leads",
            str(len(h.files_below(shared))))

    # A leftover of a run that was ended, which a virus scanner still holds:
    # taken away with POSIX semantics, the new copy written whole. Then one
    # whose name is delete pending for a moment, and one that stays so.
    target = os.path.join(work, "restes", "KORVEL")
    check_installed("first installation before the leftovers", install(target, []), target)
    sym_dir = os.path.join(target, "symboles")
    name = sorted(n for n in os.listdir(sym_dir) if os.path.isfile(os.path.join(sym_dir, n)))[0]
    symbol = os.path.join(sym_dir, name)
    whole = h.read(symbol)
    leftover = symbol + p.PARTIAL_SUFFIX
    one_more = summary(SAMPLE_FILES - SAMPLE_SYMBOLS + 1, SAMPLE_SYMBOLS - 1)

    def cut_leftover():
        os.remove(symbol)
        with open(leftover, "wb") as f:
            f.write(whole[: len(whole) // 2])

    cut_leftover()
    check_installed("a leftover a scanner holds", install(target, ["scanner=" + win(leftover)]),
                    target, one_more)
    c.check(h.read(symbol) == whole and not os.path.exists(leftover),
            "a leftover a scanner holds: the symbol file whole, the leftover gone")
    os.remove(symbol)
    check_installed("a name delete pending for half a second",
                    install(target, ["suppression=%s@500" % win(leftover)]), target, one_more)
    c.check(h.read(symbol) == whole, "a name delete pending for a while: the symbol file whole")
    os.remove(symbol)
    started = time.monotonic()
    status, out = install(target, ["suppression=%s@600000" % win(leftover)])
    c.check(status == 1 and out.startswith(p.FILE_NOT_WRITTEN.format(win(symbol), ""))
            and out.endswith(" (os error 5)\n") and out.count("\n") == 1,
            "a name that stays delete pending: status 1 and the line", repr(out))
    c.check(time.monotonic() - started < 30 and not os.path.exists(symbol),
            "a name that stays delete pending: a bounded wait, nothing at the name")

    # Oplocks: a holder that acknowledges the break is waited for; one that
    # never does holds the installation only for a bounded time, after which
    # the file counts as in use.
    program = os.path.join(target, p.PROGRAM_FILE)
    check_installed("an oplock acknowledged after 300 ms",
                    install(target, ["verrou=%s@300" % win(program)]), target, one_more)
    before = h.read(program)
    started = time.monotonic()
    status, out = install(target, ["verrou=" + win(program)])
    c.check(status == 1 and out.startswith(p.PROGRAM_IN_USE.format(win(program), "")[:-1])
            and out.endswith(" (os error 32))\n"),
            "an oplock never acknowledged: the program's message, in use", repr(out))
    c.check(time.monotonic() - started < 30 and h.read(program) == before,
            "an oplock never acknowledged: a bounded wait, the program unchanged")
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
