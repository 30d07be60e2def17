#!/bin/bash
# Builds KORVEL_Setup.exe twice, from these sources and one product folder, in
# two separate build folders, and compares the two files byte for byte. When
# they differ, says which parts of the PE file differ. The other files a
# release holds beside the exe (the third-party notices, the removal script)
# are compared too.
#
#   scripts/check-reproducible.sh [PRODUCT_FOLDER]
#
# Without a product folder, the stand-in product is generated once and both
# builds pack it. The builds go to build/reproducible/one and
# build/reproducible/second-build: names of different lengths, so that a
# build folder's path that leaks into the file shows as a difference.
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
cd "$here"
"$here/scripts/setup.sh"

work="$here/build/reproducible"
rm -rf "$work"
mkdir -p "$work"

# Runs a command with its output in a log, shown only when it fails.
quiet() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    return 1
  fi
}

if [ $# -ge 1 ]; then
  product=$(cd "$1" && pwd)
else
  echo "reproducible: generating the stand-in product"
  quiet "$work/tools.log" cmake -S tools -B "$work/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release
  quiet "$work/tools.log" cmake --build "$work/tools"
  product="$work/product"
  quiet "$work/tools.log" "$work/tools/korvel_sample" --stub "$work/tools/vantorel_stub.exe" "$product"
fi

exes=()
for name in one second-build; do
  dir="$work/$name"
  start=$SECONDS
  quiet "$work/$name.log" cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DKORVEL_PRODUCT_DIR="$product" -DKORVEL_TESTS=OFF
  quiet "$work/$name.log" cmake --build "$dir" --target KORVEL_Setup korvel_removal_script
  echo "reproducible: build in $dir took $((SECONDS - start)) s"
  exes+=("$dir/src/KORVEL_Setup.exe")
done

for file in generated/THIRD-PARTY-NOTICES.txt KORVEL_Suppression.cmd; do
  if ! cmp -s "$work/one/$file" "$work/second-build/$file"; then
    echo "reproducible: the two builds' $file differ" >&2
    diff "$work/one/$file" "$work/second-build/$file" | head -n 20 >&2 || true
    exit 1
  fi
done

if cmp -s "${exes[0]}" "${exes[1]}"; then
  echo "reproducible: the two KORVEL_Setup.exe are identical" \
    "($(stat -c %s "${exes[0]}") bytes, sha256 $(sha256sum "${exes[0]}" | cut -d' ' -f1))"
  exit 0
fi

echo "reproducible: the two KORVEL_Setup.exe differ" >&2
/usr/bin/python3 - "${exes[@]}" "$work/one" "$work/second-build" <<'PY' >&2
import sys
import pefile

paths, builds = sys.argv[1:3], sys.argv[3:5]
data = [open(p, "rb").read() for p in paths]
pes = [pefile.PE(data=d) for d in data]


def differing(a, b):
    n = sum(1 for x, y in zip(a, b) if x != y) + abs(len(a) - len(b))
    first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return n, first


for part in ("FILE_HEADER", "OPTIONAL_HEADER"):
    s = [getattr(pe, part) for pe in pes]
    for field in s[0].__keys__:
        name = field[0]
        if getattr(s[0], name) != getattr(s[1], name):
            print("  %s.%s: %#x and %#x" % (part, name, getattr(s[0], name), getattr(s[1], name)))
for pe in pes:
    pe.parse_data_directories()
r = [getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None) for pe in pes]
if r[0] and r[1] and r[0].struct.TimeDateStamp != r[1].struct.TimeDateStamp:
    print("  resource directory time stamp: %#x and %#x" % (r[0].struct.TimeDateStamp, r[1].struct.TimeDateStamp))


def section_name(pe, d, s):
    """The section's name; a long one ("/4") is read from the string table."""
    name = s.Name.rstrip(b"\0").decode(errors="replace")
    table = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    if name.startswith("/") and name[1:].isdigit() and pe.FILE_HEADER.PointerToSymbolTable:
        at = table + int(name[1:])
        name = d[at:d.index(b"\0", at)].decode(errors="replace")
    return name


sections = [{section_name(pe, d, s): s for s in pe.sections} for pe, d in zip(pes, data)]
for name in sorted(set(sections[0]) | set(sections[1])):
    if name not in sections[0] or name not in sections[1]:
        print("  section %s is in one file only" % name)
        continue
    a, b = (s[name].get_data() for s in sections)
    if a != b:
        n, first = differing(a, b)
        print("  section %s: %d and %d bytes, %d bytes differ, the first at offset %#x"
              % (name, len(a), len(b), n, first))
ends = [max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections) for pe in pes]
if data[0][ends[0]:] != data[1][ends[1]:]:
    print("  data after the sections (symbol table, signature): %d and %d bytes"
          % (len(data[0]) - ends[0], len(data[1]) - ends[1]))
for build, d in zip(builds, data):
    if build.encode() in d:
        print("  the build folder %s is named inside its file" % build)
PY
exit 1
