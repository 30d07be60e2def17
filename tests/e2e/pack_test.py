"""The packer on product folders: a valid one packs and reads back in the
package's order; a name Windows cannot hold, names that collide on Windows,
a link or a missing vantorel.exe each stop it with its message, and no
package is left behind. Its inspector (--info) refuses, each with its
reason, packages the packer would not have written."""

import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402

NOT_ALLOWED = "character not allowed in Windows names"
RESERVED = "reserved device name in Windows"
TRAILING = "ends with a space or a period"

# Entry of the product folder (bytes: any Linux name), and what the packer
# says of it.
BAD_NAMES = [(b"a\x01b", NOT_ALLOWED), (b"tab\tulation", NOT_ALLOWED), (b"\xff.txt", b"not UTF-8")]
BAD_NAMES += [(b"a%sb" % bytes([ch]), NOT_ALLOWED) for ch in b'\\:<>"|?*']
BAD_NAMES += [(name, RESERVED) for name in (b"CON", b"nul.txt", b"Aux.tar.gz", b"prn", b"com1",
                                            b"LPT9.log", "COM\u00b9".encode(), "lpt\u00b3.txt".encode())]
BAD_NAMES += [(b"fin.", TRAILING), (b"fin ", TRAILING), (b"dossier.", TRAILING)]

# Names a careless rule would refuse, and the order the package keeps them in:
# bytes of the names, each folder's record right before its contents.
GOOD = ["vantorel.exe", "COM10.txt", "CONSOLE.txt", "Caf\u00e9 \u00e9t\u00e9.txt", "Zeta/", "Zeta/b",
        "a.b.c", "alpha/", "alpha/a", "con2", "nula", "profils/", "symboles/", "symboles/Porte.sym"]


def make(root, names):
    """A product folder holding `names` (bytes or text; a trailing "/" makes
    a folder), each file with its name as contents."""
    h.fresh_dir(root)
    for name in names:
        name = os.fsencode(name)
        path = os.path.join(os.fsencode(root), name)
        if name.endswith(b"/"):
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(name)


def record(kind, name, contents=b""):
    """One record as the package lays it out: kind, name length, name, and
    for a file its size and contents."""
    name = name.encode() if isinstance(name, str) else name
    out = struct.pack("<BH", kind, len(name)) + name
    return out if kind == 1 else out + struct.pack("<Q", len(contents)) + contents


def deflate(data):
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


PROGRAM = record(0, "vantorel.exe", b"MZ")
SOUND = deflate(PROGRAM + record(1, "a") + record(0, "a/x", b"1") + record(0, "b", b"22"))

# Packages the inspector refuses (compressed bytes), and the reason it gives.
MALFORMED = [
    (SOUND[:-3], "the DEFLATE stream is truncated (no final block)"),
    (SOUND + b"\0", "bytes after the end of the DEFLATE stream"),
    (b"\xff" + SOUND, "corrupt DEFLATE data: invalid block type"),
    (deflate(b""), "no records"),
    (deflate(PROGRAM + bytes([2]) + PROGRAM[1:]), "unknown record kind 2 after 1 records"),
    (deflate(PROGRAM + record(0, "", b"1")), "record with an empty name"),
    (deflate(PROGRAM + record(0, "CON", b"1")), 'record "CON": reserved device name in Windows'),
    (deflate(record(0, "a", b"1") + PROGRAM), "the first record must be the file vantorel.exe"),
    (deflate(record(1, "vantorel.exe")), "the first record must be the file vantorel.exe"),
    (deflate(PROGRAM + PROGRAM), "vantorel.exe appears twice"),
    (deflate(PROGRAM + record(0, "b", b"1") + record(0, "a", b"1")),
     'record "a" is out of order or repeated'),
    (deflate(PROGRAM + record(0, "a", b"1") + record(0, "a", b"1")),
     'record "a" is out of order or repeated'),
    (deflate(PROGRAM + record(0, "x/y", b"1")),
     'record "x/y" is not inside the folder just packed before it'),
    (deflate(PROGRAM + record(1, "a") + record(0, "b", b"1") + record(0, "a/x", b"1")),
     'record "a/x" is not inside the folder just packed before it'),
    (deflate(PROGRAM + record(0, "a", b"123")[:-1]), "the data ends inside a record"),
    (deflate(PROGRAM + record(0, "a", b"1")[:5]), "the data ends inside a record"),
    (deflate(PROGRAM + b"\0"), "the data ends inside a record"),
]


def check_inspector(c, packer, work):
    package = os.path.join(work, "inspecte.pkg")
    with open(package, "wb") as f:
        f.write(SOUND)
    r = subprocess.run([packer, "--info", package], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    c.check(r.returncode == 0 and
            r.stdout.startswith(b"package: 1 folders, 3 files, 5 bytes, %d bytes compressed\n"
                                % len(SOUND)),
            "the inspector reads a sound package and counts it", repr(r.stdout + r.stderr))
    for compressed, reason in MALFORMED:
        with open(package, "wb") as f:
            f.write(compressed)
        r = subprocess.run([packer, "--info", package], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        expected = "korvel_pack: %s is not a valid package: %s\n" % (package, reason)
        c.check(r.returncode == 1 and r.stderr == expected.encode(),
                "the inspector refuses: " + reason, repr(r.stderr))


def pack(packer, product, package):
    return subprocess.run([packer, product, package], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def main():
    a = h.arguments("work", packer="the packer, korvel_pack")
    work = h.fresh_dir(os.path.join(a.work, "pack"))
    c = h.Checks()
    package = os.path.join(work, "paquet.pkg")

    product = os.path.join(work, "produit")
    make(product, GOOD)
    r = pack(a.packer, product, package)
    c.check(r.returncode == 0 and r.stderr == b"", "a valid product packs", repr(r.stderr))
    listing = subprocess.run([a.packer, "--info", package, "--list"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    records = [line.split(None, 2) for line in listing.stdout.decode().splitlines()
               if line.startswith(("file ", "dir "))]
    names = [r[-1] + ("/" if r[0] == "dir" else "") for r in records]
    c.check(listing.returncode == 0 and names == GOOD,
            "it reads back with vantorel.exe first, then in byte order, depth first",
            "%r\n     %r" % (names, listing.stderr))
    sizes = {r[-1]: int(r[1]) for r in records if r[0] == "file"}
    c.check(sizes.get("symboles/Porte.sym") == len(b"symboles/Porte.sym"), "with each file's size",
            str(sizes))

    def refused(entries, message, what):
        """Packs vantorel.exe and `entries`: the packer must stop with
        `message` and leave no package."""
        if os.path.exists(package):
            os.remove(package)
        make(product, ["vantorel.exe"] + entries)
        r = pack(a.packer, product, package)
        message = os.fsencode(message)
        c.check(r.returncode == 1 and r.stderr == b"korvel_pack: " + message + b"\n" and
                not os.path.exists(package) and not os.path.exists(package + ".tmp"),
                what, repr(r.stderr))

    for name, problem in BAD_NAMES:
        for entry, shown in ((name, name), (name + b"/", name), (b"dossier/" + name, b"dossier/" + name)):
            refused([entry], b'cannot pack "%s": %s' % (shown, os.fsencode(problem)),
                    "refused: %r" % entry)

    refused(["Lisez.txt", "LISEZ.TXT"],
            "names differing only by case would collide on Windows: Lisez.txt",
            "refused: two names that differ only by case")
    os.symlink("vantorel.exe", os.path.join(product, "lien"))
    r = pack(a.packer, product, package)
    c.check(r.returncode == 1 and
            r.stderr == b"korvel_pack: symbolic link not allowed in the product: lien\n",
            "refused: a symbolic link", repr(r.stderr))
    make(product, ["LISEZMOI.txt"])
    r = pack(a.packer, product, package)
    c.check(r.returncode == 1 and r.stderr.endswith(b"vantorel.exe is missing or not a regular file\n"),
            "refused: no vantorel.exe", repr(r.stderr))
    check_inspector(c, a.packer, work)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
