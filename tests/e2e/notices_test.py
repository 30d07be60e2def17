"""The third-party notices of the Windows installer against what its own
link took in. From the final link map, and apart from the build's notices
generator: every input of a Debian package (found with dpkg -S), every
source folder under build/deps an object was compiled from, every header of
a Debian package an object of the installer's own included (from the
build's dependency records, ninja -t deps), every file embedded byte for
byte (the generated assembly's .incbin lines) and the resource script's
files. Each must have its notice, and each notice must stand for something
the link took in. The notices inside the exe (its RCDATA resource) are the
released file, byte for byte."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402

import pefile  # noqa: E402

# Debian source packages whose files an object may use without carrying
# anything that asks for a notice: none so far. Kept empty on purpose: a
# header-only library that comes in shows up as missing.
NOT_CARRIED = set()


def map_inputs(map_path):
    text = open(map_path, encoding="utf-8", errors="replace").read()
    inputs = set()
    for m in re.finditer(r"^(\S+\.a)\(([^)]+)\)$", text, re.M):
        inputs.add((m.group(1), m.group(2)))
    for m in re.finditer(r"^LOAD (\S+)$", text, re.M):
        if not m.group(1).endswith(".a"):
            inputs.add((m.group(1), None))
    return inputs


def source_package_of_files(paths):
    """{path: Debian source package} for the paths dpkg knows."""
    found, sources = {}, {}
    paths = sorted(set(paths))
    for i in range(0, len(paths), 200):
        r = subprocess.run(["dpkg", "-S"] + paths[i:i + 200], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
        for line in r.stdout.decode().splitlines():
            package, _, path = line.partition(": ")
            for name in package.split(", "):
                name = name.split(":")[0]
                if name not in sources:
                    sources[name] = subprocess.run(
                        ["dpkg-query", "-W", "-f=${source:Package}", name],
                        stdout=subprocess.PIPE).stdout.decode() or name
                found[path] = sources[name]
    return found


def deps_source(path):
    """The Debian source package of a folder under build/deps, from its
    changelog."""
    m = re.search(r"/build/deps/([^/]+)/", path)
    if not m:
        return None
    changelog = os.path.join(h.SOURCE, "build", "deps", m.group(1), "debian", "changelog")
    return open(changelog).readline().split()[0] if os.path.exists(changelog) else None


def object_dependencies(build, objects):
    """{object: [files it was built from]} from ninja's records."""
    r = subprocess.run(["ninja", "-C", build, "-t", "deps"] + sorted(objects),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    deps, current = {}, None
    for line in r.stdout.decode().splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
            deps[current] = []
        elif current and line.strip():
            deps[current].append(os.path.realpath(os.path.join(build, line.strip())))
    return deps


def member_object(build, archive, member):
    """The object file of the build that an archive member of ours is."""
    lib_dir = os.path.dirname(archive)
    name = os.path.basename(archive)[3:-2]  # libX.a -> X
    for root, _, files in os.walk(os.path.join(build, lib_dir, "CMakeFiles", name + ".dir")):
        if member in files:
            return os.path.relpath(os.path.join(root, member), build)
    return None


def main():
    a = h.arguments("program", map="the installer's link map",
                    notices="the notices the build made", build="the Windows build folder",
                    resource_script="resources/korvel_setup.rc")
    c = h.Checks()
    notices = open(a.notices, encoding="utf-8").read()
    named_sources = set(re.findall(r"^Debian source package: (\S+) ", notices, re.M)) | set(
        re.findall(r"^Debian package: \S+ \S+ \(source package (\S+)\)$", notices, re.M))
    c.check(len(named_sources) >= 6, "the notices name their Debian packages", str(named_sources))

    inputs = map_inputs(a.map)
    # Debian packages the link took inputs from.
    from_system = {os.path.realpath(p) for p, _ in inputs if os.path.isabs(p)}
    owners = source_package_of_files(from_system)
    expected = {}  # source package -> why
    unknown = []
    for path in sorted(from_system):
        source = owners.get(path) or deps_source(path)
        if source:
            expected.setdefault(source, path)
        else:
            unknown.append(path)
    c.check(from_system and not unknown, "every input of the link from outside the build has "
            "its Debian package", str(unknown))
    # What the installer's own objects were compiled from.
    own = set()
    for path, member in inputs:
        if os.path.isabs(path):
            continue
        # The linker's own little objects (import and relocation tables of
        # the exe, named after it), made by no compiler.
        if member is None and re.fullmatch(r"\w+_exe_\w+\.o", path) \
                and not os.path.exists(os.path.join(a.build, path)):
            continue
        own.add(member_object(a.build, path, member) if member else path)
    c.check(None not in own, "every object of the installer's own is found in the build")
    deps = object_dependencies(a.build, own - {None} - {p for p in own if p and p.endswith(".res")})
    used = []
    for f in (f for files in deps.values() for f in files):
        # A system header the build copied into a folder of its own is
        # still the system's.
        system = "/usr/include/" + os.path.basename(f)
        if f.startswith(os.path.realpath(a.build) + "/") and os.path.exists(system) \
                and h.read(system) == h.read(f):
            f = system
        if not f.startswith(h.SOURCE + "/") or "/build/deps/" in f:
            used.append(f)
    used_owners = source_package_of_files([f for f in used if "/build/deps/" not in f])
    unknown = []
    for f in sorted(set(used)):
        source = used_owners.get(f) or deps_source(f)
        if source is None:
            unknown.append(f)
        elif source not in NOT_CARRIED:
            expected.setdefault(source, f)
    c.check(used and not unknown, "every file from outside the sources that the installer's "
            "objects were compiled from has its Debian package", str(unknown))
    # Files embedded byte for byte, and the resource script's files.
    generated = os.path.join(a.build, "generated")
    embedded = []
    for name in ("embedded_assets.S",):
        embedded += re.findall(r'^KORVEL_ASSET\(\w+, "([^"]+)"\)', open(
            os.path.join(generated, name)).read(), re.M)
    rc = open(a.resource_script, encoding="utf-8").read()
    embedded += [n for n in re.findall(r'^\w+ (?:ICON|RT_MANIFEST|RCDATA) "([^"]+)"', rc, re.M)]
    fonts = [f for f in embedded if f.endswith(".ttf")]
    c.check(len(fonts) == 2, "two fonts embedded", str(embedded))
    for font in fonts:
        system = source_package_of_files(["/usr/share/fonts/truetype/dejavu/" +
                                          os.path.basename(font)])
        source = next(iter(system.values()), None)
        c.check(source is not None, "the embedded font %s is a Debian package's"
                % os.path.basename(font))
        if source:
            expected.setdefault(source, font)
    pictures = [f for f in embedded if f.endswith((".png", ".ico"))]
    for picture in pictures:
        c.check(os.path.basename(picture) in notices,
                "the embedded picture %s has its notice" % os.path.basename(picture))
    c.check(len(pictures) == 3, "the banner, the window icon and the icon group are embedded",
            str(pictures))

    for source, why in sorted(expected.items()):
        c.check(source in named_sources, "%s has a notice" % source, "from " + why)
    for source in sorted(named_sources):
        c.check(source in expected,
                "the notice of %s stands for something the link took in" % source)

    # The notices inside the program are the released file.
    pe = pefile.PE(a.program, fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    carried = None
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == pefile.RESOURCE_TYPE["RT_RCDATA"]:
            for entry in kind.directory.entries:
                if entry.name and str(entry.name) == "THIRD_PARTY_NOTICES":
                    leaf = entry.directory.entries[0].data.struct
                    carried = pe.get_data(leaf.OffsetToData, leaf.Size)
    c.check(carried == h.read(a.notices), "the exe carries the notices, byte for byte",
            "%r" % (carried[:40] if carried else carried))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
