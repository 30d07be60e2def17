"""The third-party parts of KORVEL_Setup.exe: their notices, and a bill of
materials.

  third_party.py notices <link map> <notices.txt> <components.json>
      Reads what a link of the installer took in (its map: the archive
      members and objects it loaded) and gives each input to the component
      it comes from, or to the installer's own code. Writes the notices that
      travel with the program (every component's version, Debian package,
      copyright and licence, from the copyright file of the exact package
      it was built from) and the components as JSON. Fails when an input
      belongs to no known component: a new library needs its notice first.

  third_party.py sbom <components.json> <exe> <package> <korvel_pack> <out.json>
      Writes a CycloneDX 1.5 bill of materials for the exe: the components,
      their versions, purls and SPDX licence expressions, the package (its
      SHA-256 and the digest the installer checks) and the exe's SHA-256.

The map's component list does not depend on the notices: they reach the
exe as a resource, which takes no symbol from any library. So the notices
are made from the map of a link of the same inputs without the resources,
and the tests check the final map gives the same list.
"""

import fnmatch
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import uuid

DEPS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "deps")
MINGW_LIB = "/usr/x86_64-w64-mingw32/lib/"
GCC_LIB = "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/"
OBJDUMP = "x86_64-w64-mingw32-objdump"
AR = "x86_64-w64-mingw32-ar"
GPL3 = "/usr/share/common-licenses/GPL-3"

# Debian's short licence names, as the copyright files use them, and their
# SPDX expressions. A name not here stops the build: its terms need a look.
SPDX = {
    "Expat": "MIT",
    "expat": "MIT",
    # stb's dual licence: the public-domain text it offers is the Unlicense.
    "public-domain or Expat": "MIT OR Unlicense",
    "BSD-2-clause": "BSD-2-Clause",
    "BSD-3-clause": "BSD-3-Clause",
    # The BSD three-clause terms with Lockless Inc. named.
    "BSD-3-clause-Lockless": "BSD-3-Clause",
    "ZPL-2.1": "ZPL-2.1",
    "bitstream-vera": "Bitstream-Vera",
    "public-domain": "LicenseRef-public-domain",
    "Lucent": "LicenseRef-Lucent",
    "David-Gay": "LicenseRef-David-Gay",
    "Keith-Marshall": "LicenseRef-Keith-Marshall",
    "Permissive-Sun": "LicenseRef-Sun",
}
# What the LicenseRef- identifiers stand for; the notices carry their texts.
LICENSE_REFS = {
    "LicenseRef-public-domain": "placed in the public domain by its authors",
    "LicenseRef-Lucent": "the permission notice of Lucent Technologies (gdtoa)",
    "LicenseRef-David-Gay": "the permission notice of David M. Gay (gdtoa)",
    "LicenseRef-Keith-Marshall": "Keith Marshall's notice: free software, without restriction",
    "LicenseRef-Sun": "the permission notice of Sun Microsystems (fdlibm)",
    "LicenseRef-KORVEL": "the maker's own work, part of KORVEL Setup",
}


def dpkg_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def changelog_version(folder):
    first = open(os.path.join(folder, "debian", "changelog"), encoding="utf-8").readline()
    m = re.match(r"^(\S+) \(([^)]+)\)", first)
    return m.group(1), m.group(2)


def upstream(version):
    """The upstream part of a Debian version: no epoch, no Debian revision,
    no mark of a repacked source (+ds)."""
    v = version.split(":", 1)[-1].rsplit("-", 1)[0]
    return re.sub(r"\+ds.*$", "", v)


# ---------------------------------------------------------------------------
# Debian's machine-readable copyright files

def dep5(path):
    """The paragraphs of a machine-readable copyright file: (files patterns,
    copyright, licence name, licence text) for each Files paragraph, and the
    texts of the stand-alone License paragraphs."""
    paragraphs, texts = [], {}
    for block in re.split(r"\n\s*\n", open(path, encoding="utf-8").read()):
        fields, name = {}, None
        for line in block.split("\n"):
            if not line.strip():
                continue
            if line[0] in " \t" and name:
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        if "License" not in fields:
            continue
        head, _, body = fields["License"].partition("\n")
        text = "\n".join("" if ln.strip() == "." else ln[1:] for ln in body.split("\n")) if body else ""
        if "Files" in fields:
            copyright_lines = [ln.strip() for ln in fields.get("Copyright", "").split("\n")]
            paragraphs.append((fields["Files"].split(), "\n".join(copyright_lines), head.strip(),
                               text))
        elif text:
            texts[head.strip()] = text
    return paragraphs, texts


def matching(paragraphs, path):
    """The paragraph that governs `path`: the last whose patterns match."""
    found = None
    for p in paragraphs:
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in p[0]):
            found = p
    return found


def paragraphs_for(copyright_file, paths, bare_names=False):
    """The Files paragraphs that govern `paths`, in the file's order, each
    with its licence text. With `bare_names`, a path without a folder is a
    file whose folder is not known."""
    paragraphs, texts = dep5(copyright_file)
    # For each paragraph used, the patterns of it that matched.
    used = {}
    for path in paths:
        hits = []
        if "/" in path or not bare_names:
            p = matching(paragraphs, path)
            hits = [(p, [pt for pt in p[0] if fnmatch.fnmatchcase(path, pt)])]
        else:
            # An assembly source whose debugging information names no
            # folder: every paragraph with a pattern for that file name,
            # whatever its folder, or the one for every file when none has.
            for p in paragraphs:
                named = [pt for pt in p[0] if "/" in pt and pt.rsplit("/", 1)[1] != "*"
                         and fnmatch.fnmatchcase(path, pt.rsplit("/", 1)[1])]
                if named:
                    hits.append((p, named))
            if not hits:
                p = matching(paragraphs, path)
                hits = [(p, [pt for pt in p[0] if fnmatch.fnmatchcase(path, pt)])]
        for p, patterns in hits:
            used.setdefault(id(p), set()).update(patterns)
    chosen = []
    for p in paragraphs:
        if id(p) in used:
            licence_text = p[3] or "\n\n".join(
                texts[name.strip()] for name in re.split(r" or | and ", p[2]) if name.strip() in texts)
            if not licence_text:
                sys.exit("third_party.py: no text for licence %s in %s" % (p[2], copyright_file))
            if p[2] not in SPDX:
                sys.exit("third_party.py: licence %s of %s has no SPDX expression here"
                         % (p[2], copyright_file))
            chosen.append({"files": [pt for pt in p[0] if pt in used[id(p)]],
                           "copyright": p[1], "license": p[2],
                           "spdx": SPDX[p[2]], "text": licence_text})
    return chosen


def between(text, start, end):
    """The part of `text` from the line starting with `start` up to the line
    starting with `end`; stops the build when either is missing."""
    i = text.find("\n" + start)
    j = text.find("\n" + end, i + 1)
    if i < 0 or j < 0:
        sys.exit("third_party.py: the GCC copyright file no longer reads as expected (%r)" % start)
    return text[i + 1:j].strip("\n")


# ---------------------------------------------------------------------------
# The link map

def link_inputs(map_path):
    """Every input the link took: "archive(member)" for an archive member
    that was pulled in, the path of an object loaded whole. Paths under the
    toolchain's folders are made plain (no "..")."""
    text = open(map_path, encoding="utf-8", errors="replace").read()
    found = set()
    for m in re.finditer(r"^(\S+\.a)\(([^)]+)\)$", text, re.M):
        found.add((os.path.normpath(m.group(1)), m.group(2)))
    for m in re.finditer(r"^LOAD (\S+)$", text, re.M):
        if not m.group(1).endswith(".a"):
            found.add((os.path.normpath(m.group(1)), None))
    return found


def dwarf_source(archive, member):
    """The source file named by a member's debugging information, relative
    to the build's root ("mingw-w64-crt/gdtoa/gdtoa.c"), or None."""
    if member is None:
        r = subprocess.run([OBJDUMP, "--dwarf=info", archive], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    else:
        data = subprocess.run([AR, "p", archive, member], check=True,
                              stdout=subprocess.PIPE).stdout
        with tempfile.NamedTemporaryFile(suffix=".o") as f:
            f.write(data)
            f.flush()
            r = subprocess.run([OBJDUMP, "--dwarf=info", f.name], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    m = re.search(rb"DW_AT_name\s*:.*?: (\S+)\n", r.stdout)
    return os.path.normpath(m.group(1).decode()) if m else None


def own(path):
    """An input of the installer's own, built here (relative to the build)."""
    return not os.path.isabs(path)


# Each component: how its inputs are told, what it is, where its terms are.
# "inputs" takes (path, member) and says whether the input is the
# component's; a header-only library is recognised by the object of ours
# that compiles it in.
COMPONENTS = [
    {
        "name": "Dear ImGui", "kind": "library", "debian_source_dir": "imgui",
        "what": "the window's GUI toolkit, with its Win32 and Direct3D 12 back-ends "
                "(built from Debian's source package)",
        "inputs": lambda path, member: own(path) and os.path.basename(path) in (
            "libkorvel_imgui.a", "libkorvel_imgui_backends.a"),
        "files": ["imgui.cpp", "imgui_draw.cpp", "imgui_tables.cpp", "imgui_widgets.cpp",
                  "imgui.h", "imgui_internal.h", "imconfig.h", "imstb_rectpack.h",
                  "imstb_textedit.h", "imstb_truetype.h", "backends/imgui_impl_win32.cpp",
                  "backends/imgui_impl_dx12.cpp"],
    },
    {
        "name": "ISA-L", "kind": "library", "debian_source_dir": "isal",
        "what": "Intel's Intelligent Storage Acceleration Library: the inflater the installer "
                "reads its package with (built from Debian's source package)",
        "inputs": lambda path, member: path.endswith("/isal/bin/isa-l.a"),
        "files": ["igzip/igzip_inflate.c"],
    },
    {
        "name": "xxHash", "kind": "library", "debian_package": "libxxhash-dev",
        "what": "the hash of the package's digest, compiled into the installer from its header",
        "inputs": lambda path, member: own(path) and path.endswith("libkorvel_engine.a")
        and member == "package_digest.cpp.obj",
        "files": ["xxhash.h"],
    },
    {
        "name": "stb_image", "kind": "library", "debian_package": "libstb-dev",
        "what": "the PNG decoder of the window's pictures, compiled into the installer from "
                "its header",
        "inputs": lambda path, member: own(path)
        and path.endswith("libkorvel_window_text_and_pictures.a") and member == "png_image.cpp.obj",
        "files": ["stb_image.h"],
    },
    {
        "name": "DejaVu fonts", "kind": "font", "debian_package": "fonts-dejavu-core",
        "what": "DejaVu Sans and DejaVu Sans Bold, the window's fonts, embedded cut down to "
                "the letters the window uses (the fonts keep their names)",
        "inputs": lambda path, member: own(path)
        and path.endswith("libkorvel_window_text_and_pictures.a")
        and member == "embedded_assets.S.obj",
        "files": ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf"],
    },
    {
        "name": "mingw-w64 runtime", "kind": "library", "debian_package": "mingw-w64-x86-64-dev",
        "what": "the C runtime's start-up code and helpers, and the import libraries of "
                "Windows' DLLs",
        "inputs": lambda path, member: path.startswith(MINGW_LIB)
        and not path.endswith("/libpthread.a"),
        "dwarf": True,
    },
    {
        "name": "winpthreads", "kind": "library", "debian_package": "mingw-w64-x86-64-dev",
        "what": "the POSIX threads library of mingw-w64, on which the C++ library's threads stand",
        "inputs": lambda path, member: path == MINGW_LIB + "libpthread.a",
        "dwarf": True,
        # Its header, compiled into the installer's objects through the C++
        # library's threads.
        "extra_files": ["mingw-w64-libraries/winpthreads/include/pthread.h"],
    },
    {
        "name": "GCC runtime libraries", "kind": "library",
        "debian_package": "g++-mingw-w64-x86-64-posix",
        "what": "libstdc++, libgcc and libgcc_eh, and GCC's start-up objects, linked statically",
        "inputs": lambda path, member: path.startswith(GCC_LIB),
        "gcc": True,
    },
    {
        "name": "KORVEL Setup's artwork", "kind": "picture",
        "what": "the header banner and the icon, rendered at build time from artwork/banner.svg "
                "and artwork/icon.svg",
        "inputs": lambda path, member: (own(path)
                                        and path.endswith("libkorvel_window_text_and_pictures.a")
                                        and member == "embedded_assets.S.obj")
        or (own(path) and path.endswith("korvel_setup.rc.res")),
        "own": True,
        "files": ["banner.png", "icon-256.png", "korvel.ico"],
    },
]


def classify(inputs):
    """{component name: sorted inputs}; stops the build on an input that is
    neither the installer's own nor a known component's."""
    by_component = {c["name"]: [] for c in COMPONENTS}
    unknown = []
    for path, member in sorted(inputs, key=lambda x: (x[0], x[1] or "")):
        owners = [c["name"] for c in COMPONENTS if c["inputs"](path, member)]
        for name in owners:
            by_component[name].append((path, member))
        if not owners and not own(path):
            unknown.append(path + ("(%s)" % member if member else ""))
    if unknown:
        sys.exit("third_party.py: no notice for what the link took from: %s" % ", ".join(unknown))
    return by_component


def describe(component, inputs):
    """The component's record: version, Debian package, licence paragraphs."""
    record = {"name": component["name"], "kind": component["kind"], "what": component["what"]}
    if component.get("own"):
        record.update(version=None, spdx="LicenseRef-KORVEL", paragraphs=[],
                      files=component["files"])
        return record
    if "debian_source_dir" in component:
        folder = os.path.join(DEPS, component["debian_source_dir"])
        source, version = changelog_version(folder)
        record["debian"] = {"source": source, "version": version}
        copyright_file = os.path.join(folder, "debian", "copyright")
    else:
        package = component["debian_package"]
        version = dpkg_version(package)
        source = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}", package], check=True,
                                stdout=subprocess.PIPE).stdout.decode()
        record["debian"] = {"package": package, "version": version, "of_source": source}
        copyright_file = os.path.join("/usr/share/doc", package, "copyright")
    record["version"] = upstream(version)
    if component.get("gcc"):
        text = open(copyright_file, encoding="utf-8").read()
        record["paragraphs"] = [{
            "files": ["libgcc", "libstdc++-v3"],
            "copyright": between(text, "GCC is Copyright", "GCC is free software"),
            "license": "GPL-3+ with the GCC Runtime Library Exception 3.1",
            "spdx": "GPL-3.0-or-later WITH GCC-exception-3.1",
            "text": "\n\n".join([
                between(text, "GCC is free software", "On Debian GNU/Linux systems, the complete"),
                between(text, "The following runtime libraries", "The libbacktrace library"),
                between(text, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/*.[hc]:"),
                open(GPL3, encoding="utf-8").read().strip("\n")]),
        }]
    else:
        if component.get("dwarf"):
            # An import library's members carry no debugging information:
            # dlltool makes them from the runtime's .def files.
            paths = {dwarf_source(path, member) or "mingw-w64-crt/lib-common/%s.def"
                     % os.path.basename(path) for path, member in inputs}
            paths |= set(component.get("extra_files", []))
            record["sources"] = sorted(paths)
        else:
            paths = component["files"]
        record["paragraphs"] = paragraphs_for(copyright_file, sorted(paths),
                                              bare_names=component.get("dwarf", False))
    spdx = sorted({p["spdx"] for p in record["paragraphs"]})
    record["spdx"] = " AND ".join("(%s)" % s if " OR " in s else s for s in spdx)
    record["files"] = component.get("files", [])
    return record


def components_of(map_path):
    by_component = classify(link_inputs(map_path))
    records = []
    for component in COMPONENTS:
        inputs = by_component[component["name"]]
        if not inputs:
            continue
        record = describe(component, inputs)
        # Toolchain libraries by name; the installer's own objects that
        # carry a component, by member.
        record["from_the_link"] = sorted({
            os.path.basename(p) + ("(%s)" % m if m and own(p) and not p.endswith("imgui.a")
                                   and not p.endswith("backends.a") else "")
            for p, m in inputs})
        records.append(record)
    return records


# ---------------------------------------------------------------------------
# The notices

def notices(records, version):
    out = ["KORVEL Setup %s (KORVEL_Setup.exe): third-party notices" % version, "",
           "KORVEL_Setup.exe carries the software and the fonts below, linked into it or",
           "embedded in it when it was built. Each is listed with its version, the Debian",
           "package it comes from, and its copyright notices and licence terms as that",
           "package's copyright file gives them. The licences' SPDX identifiers are those",
           "of the bill of materials released beside the installer; what the",
           "LicenseRef- identifiers stand for:", ""]
    used = " ".join(r["spdx"] for r in records)
    out += ["  %s: %s" % (k, v) for k, v in LICENSE_REFS.items()
            if k in re.findall(r"LicenseRef-[A-Za-z0-9.\-]+", used)]
    for n, r in enumerate(records, 1):
        title = "%d. %s%s" % (n, r["name"], " " + r["version"] if r["version"] else "")
        out += ["", "", title, "=" * len(title), "", r["what"][0].upper() + r["what"][1:] + "."]
        if "debian" in r:
            d = r["debian"]
            if "source" in d:
                out.append("Debian source package: %s %s" % (d["source"], d["version"]))
            else:
                out.append("Debian package: %s %s (source package %s)"
                           % (d["package"], d["version"], d["of_source"]))
        out.append("From the link: " + ", ".join(r["from_the_link"]))
        if r["kind"] in ("font", "picture"):
            out.append("Embedded: " + ", ".join(r["files"]))
        out.append("SPDX licence expression: " + r["spdx"])
        if not r["paragraphs"]:
            out += ["", "Not third-party: no licence terms beyond KORVEL's own."]
        for p in r["paragraphs"]:
            out += ["", "Files: " + " ".join(p["files"]), "Copyright: " + p["copyright"],
                    "License: " + p["license"], "", p["text"]]
    return "\n".join(out).rstrip("\n") + "\n"


# ---------------------------------------------------------------------------
# The bill of materials

def purl(record):
    d = record["debian"]
    name = d.get("package") or d.get("source")
    kind = "&arch=source" if "source" in d else ""
    return "pkg:deb/debian/%s@%s?distro=debian-12%s" % (name, d["version"].replace("+", "%2B"), kind)


def licenses(expression):
    """A single listed identifier as a licence the schema checks, anything
    else as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.\-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def sbom(records, exe, package, digest, version):
    exe_hash = sha256(exe)
    main_ref = "korvel-setup"
    components = []
    for n, r in enumerate(records):
        ref = re.sub(r"[^a-z0-9]+", "-", r["name"].lower()).strip("-")
        c = {"type": {"library": "library", "font": "file", "picture": "file"}[r["kind"]],
             "bom-ref": ref, "name": r["name"], "description": r["what"],
             "licenses": licenses(r["spdx"])}
        if r["version"]:
            c["version"] = r["version"]
        if "debian" in r:
            c["purl"] = purl(r)
        components.append(c)
    components.append({
        "type": "data", "bom-ref": "package", "name": "korvel.pkg",
        "description": "the product's files, one raw DEFLATE stream embedded in the installer",
        "hashes": [{"alg": "SHA-256", "content": sha256(package)}],
        "properties": [{"name": "korvel:package-digest-xxh3-128", "value": digest}],
        "licenses": licenses("LicenseRef-KORVEL")})
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL, "korvel-setup:" + exe_hash),
        "version": 1,
        "metadata": {"component": {
            "type": "application", "bom-ref": main_ref, "name": "KORVEL Setup",
            "version": version, "description": "KORVEL_Setup.exe, the installer of KORVEL",
            "hashes": [{"alg": "SHA-256", "content": exe_hash}],
            "licenses": licenses("LicenseRef-KORVEL")}},
        "components": components,
        "dependencies": [{"ref": main_ref, "dependsOn": [c["bom-ref"] for c in components]}],
    }


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "notices":
        records = components_of(args[1])
        version = os.environ.get("KORVEL_VERSION", "")
        with open(args[2], "w", encoding="utf-8", newline="\r\n") as f:
            f.write(notices(records, version))
        with open(args[3], "w", encoding="utf-8") as f:
            json.dump({"version": version, "components": records}, f, indent=1, sort_keys=True)
            f.write("\n")
    elif len(args) == 6 and args[0] == "sbom":
        data = json.load(open(args[1], encoding="utf-8"))
        info = subprocess.run([args[4], "--info", args[3]], check=True,
                              stdout=subprocess.PIPE).stdout.decode()
        digest = re.search(r"^digest: ([0-9a-f]{32}) ", info, re.M).group(1)
        bom = sbom(data["components"], args[2], args[3], digest, data["version"])
        with open(args[5], "w", encoding="utf-8") as f:
            json.dump(bom, f, indent=2)
            f.write("\n")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
