"""The resources of KORVEL_Setup.exe, read back from the file: the icon group
of seven PNG images, the French version record and the application manifest;
and the graphics DLLs, which the program loads from the system folder at run
time rather than through its import table."""

import io
import os
import struct
import sys
import xml.etree.ElementTree as ET

import pefile
from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
import product as p  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resources(pe, type_id):
    """{name id: data} of every resource of one type (first language each)."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for name in kind.directory.entries:
            language = name.directory.entries[0]
            entry = language.data.struct
            found[name.id] = (pe.get_data(entry.OffsetToData, entry.Size), language.id)
    return found


def check_icons(c, pe, icon_png):
    groups = resources(pe, RT_GROUP_ICON)
    c.check(len(groups) == 1, "one icon group", str(list(groups)))
    if not groups:
        return
    data = next(iter(groups.values()))[0]
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    c.check(kind == 1 and count == 7, "the group lists seven icons", "%d %d" % (kind, count))
    icons = resources(pe, RT_ICON)
    sizes = []
    for i in range(count):
        width, height, _, _, _, _, size, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        width, height = width or 256, height or 256
        blob = icons.get(icon_id, (b"", 0))[0]
        is_png = blob.startswith(PNG_SIGNATURE)
        c.check(is_png and len(blob) == size, "icon %d x %d is stored as PNG" % (width, height))
        if is_png:
            picture = Image.open(io.BytesIO(blob))
            c.check(picture.size == (width, height) == (width, width) and picture.mode == "RGBA",
                    "icon %d decodes to a square RGBA picture of that size" % width,
                    "%s %s" % (picture.size, picture.mode))
        sizes.append(width)
        if width == 256:
            with open(icon_png, "rb") as f:
                c.check(blob == f.read(), "the 256-pixel icon is the window's icon")
    c.check(sorted(sizes) == ICON_SIZES, "sizes 16, 24, 32, 48, 64, 128, 256", str(sorted(sizes)))


def check_version(c, pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    major, minor, patch = (int(n) for n in p.VERSION.split("."))
    numeric = (major << 16 | minor, patch << 16)
    c.check((fixed.FileVersionMS, fixed.FileVersionLS) == numeric and
            (fixed.ProductVersionMS, fixed.ProductVersionLS) == numeric,
            "numeric file and product version %s.0" % p.VERSION)
    tables = {}
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().lower()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations.append(var.entry.get(b"Translation"))
    c.check(list(tables) == ["040c04b0"], "one string table, French, Unicode", str(list(tables)))
    strings = tables.get("040c04b0", {})
    expected = {
        "FileDescription": "Installation de KORVEL - Vantorel",
        "ProductName": "Installation de KORVEL - Vantorel",
        "InternalName": "KORVEL_Setup",
        "OriginalFilename": "KORVEL_Setup.exe",
        "FileVersion": p.VERSION,
        "ProductVersion": p.VERSION,
    }
    for key, value in expected.items():
        c.check(strings.get(key) == value, "%s is \"%s\"" % (key, value), repr(strings.get(key)))
    c.check(translations == ["0x040c 0x04b0"], "translation 040C, 04B0", str(translations))


def check_manifest(c, pe):
    manifests = resources(pe, RT_MANIFEST)
    c.check(list(manifests) == [1], "one application manifest", str(list(manifests)))
    if 1 not in manifests:
        return
    root = ET.fromstring(manifests[1][0])
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "compat": "urn:schemas-microsoft-com:compatibility.v1",
          "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    level = root.find(".//v3:requestedExecutionLevel", ns)
    c.check(level is not None and level.get("level") == "asInvoker", "runs as the invoking user")
    settings = root.find("v3:application/v3:windowsSettings", ns)
    awareness = settings.find("ws2016:dpiAwareness", ns) if settings is not None else None
    c.check(awareness is not None and awareness.text.split(",")[0].strip() == "PerMonitorV2",
            "per-monitor v2 DPI awareness")
    long_paths = settings.find("ws2016:longPathAware", ns) if settings is not None else None
    c.check(long_paths is not None and long_paths.text == "true", "long-path aware")
    systems = [e.get("Id") for e in root.findall(".//compat:supportedOS", ns)]
    c.check(WINDOWS_10_AND_11 in systems, "declares Windows 10 and 11", str(systems))
    controls = [e for e in root.findall(".//v1:dependentAssembly/v1:assemblyIdentity", ns)
                if e.get("name") == "Microsoft.Windows.Common-Controls"]
    c.check(len(controls) == 1 and controls[0].get("version") == "6.0.0.0", "common controls 6")


def check_imports(c, pe):
    imported = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    loaded_at_run_time = {"d3d12.dll", "dxgi.dll", "d3dcompiler_47.dll", "dwmapi.dll"}
    c.check(not imported & loaded_at_run_time,
            "Direct3D, DXGI, the shader compiler and dwmapi are not import-linked",
            str(sorted(imported)))
    # Everything else comes with Windows itself and is a known DLL, so no copy
    # beside the installer can be loaded in its place (zlib is linked in).
    known = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "ole32.dll",
             "shell32.dll", "advapi32.dll", "comdlg32.dll", "oleaut32.dll", "shlwapi.dll",
             "ntdll.dll"}
    c.check(imported <= known, "only known system DLLs are import-linked", str(sorted(imported)))


def check_dependent_load_flags(c, pe):
    """Windows 10 1607 and later resolve the imports from the system folder
    only: LOAD_LIBRARY_SEARCH_SYSTEM32 in the load configuration's
    DependentLoadFlags (offset 0x4E of the 64-bit structure)."""
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]]
    flags = None
    if entry.VirtualAddress and entry.Size >= 0x50:
        flags = pe.get_word_at_rva(entry.VirtualAddress + 0x4E)
    c.check(flags == 0x800, "the loader looks for the imports in the system folder only",
            "directory %#x+%#x, flags %r" % (entry.VirtualAddress, entry.Size, flags))


def check_stripped(c, pe):
    """The shipped exe carries no debug sections (".debug_info", or "/4" and
    the like, names kept in the symbol table) and no symbol table."""
    names = [s.Name.rstrip(b"\0").decode(errors="replace") for s in pe.sections]
    debug = [n for n in names if n.startswith((".debug", "/"))]
    c.check(not debug and pe.FILE_HEADER.PointerToSymbolTable == 0 and
            pe.FILE_HEADER.NumberOfSymbols == 0,
            "no debug sections and no symbol table in the exe",
            "sections %s, symbol table at %#x with %d symbols"
            % (names, pe.FILE_HEADER.PointerToSymbolTable, pe.FILE_HEADER.NumberOfSymbols))


def main():
    a = h.arguments("program", icon="the 256-pixel icon PNG the build rendered")
    c = h.Checks()
    pe = pefile.PE(a.program, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    check_icons(c, pe, a.icon)
    check_version(c, pe)
    check_manifest(c, pe)
    check_imports(c, pe)
    check_dependent_load_flags(c, pe)
    check_stripped(c, pe)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
