"""Points a linked Windows executable's load-configuration directory at its
_load_config_used structure, as newer GNU linkers do by themselves. The exe is
stripped of its symbols, so the structure's address is read from the link
map the linker wrote beside it (-Wl,-Map).

usage: set_load_config.py <link map> <exe>"""

import re
import sys

import pefile

LOAD_CONFIG = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]


def main():
    link_map, exe = sys.argv[1:3]
    with open(link_map) as f:
        found = [int(m.group(1), 16) for m in
                 re.finditer(r"^\s+0x([0-9a-f]+)\s+_load_config_used\s*$", f.read(), re.M)]
    if len(found) != 1:
        sys.exit("%s: no single _load_config_used in %s" % (exe, link_map))
    pe = pefile.PE(exe)
    rva = found[0] - pe.OPTIONAL_HEADER.ImageBase
    size = pe.get_dword_at_rva(rva)  # the structure's own Size field
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[LOAD_CONFIG]
    entry.VirtualAddress = rva
    entry.Size = size
    if pe.OPTIONAL_HEADER.CheckSum:
        pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    data = pe.write()
    pe.close()
    with open(exe, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
