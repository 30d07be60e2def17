"""Points a linked Windows executable's load-configuration directory at its
_load_config_used structure, as newer GNU linkers do by themselves.

usage: set_load_config.py <nm> <exe>"""

import subprocess
import sys

import pefile

LOAD_CONFIG = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]


def main():
    nm, exe = sys.argv[1:3]
    symbols = subprocess.run([nm, exe], check=True, capture_output=True, text=True).stdout
    found = [int(line.split()[0], 16) for line in symbols.splitlines()
             if line.split()[-1:] == ["_load_config_used"]]
    if len(found) != 1:
        sys.exit("%s: no _load_config_used symbol" % exe)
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
