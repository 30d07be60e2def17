#!/bin/bash
# Fails when a C or C++ source of the tree is not laid out as .clang-format
# says, and shows how clang-format would lay it out. Build folders are not
# part of the tree.
#
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the files that differ
#
# The layout depends on clang-format's version: the tree follows version 14,
# Debian 12's (scripts/setup.sh installs it).
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
cd "$here"

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac

format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "format: $format is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

# The sources: every C and C++ file git knows or would add (so a new file
# counts before its first commit), or, outside a git checkout, every such file
# under the tree; build/ and third-party folders are never ours to lay out.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- \
      '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.inc'
  else
    find . \( -path ./build -o -path ./.git \) -prune -o -type f \
      \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' \
      -o -name '*.hh' -o -name '*.hpp' -o -name '*.inc' \) -printf '%P\0'
  fi
}

files=()
while IFS= read -r -d '' file; do
  case "$file" in
    build/* | */build/* | third_party/* | */third_party/*) continue ;;
  esac
  # A file listed by git but deleted in the work tree is not there to check.
  [ -f "$file" ] && files+=("$file")
done < <(sources)
checked=${#files[@]}

# One call checks the whole tree quickly; only when it finds a difference is
# each file compared with its layout, to name it and show the change.
differ=()
if [ "$checked" -gt 0 ] && ! "$format" --style=file --dry-run -Werror "${files[@]}" >/dev/null 2>&1; then
  for file in "${files[@]}"; do
    if ! "$format" --style=file "$file" | cmp -s - "$file"; then
      differ+=("$file")
    fi
  done
  # clang-format itself failed (a file it cannot read, say): that is no pass.
  if [ ${#differ[@]} -eq 0 ]; then
    "$format" --style=file --dry-run -Werror "${files[@]}" >&2 || true
    echo "format: $format failed on the tree" >&2
    exit 1
  fi
fi

if [ ${#differ[@]} -eq 0 ]; then
  echo "format: $checked files laid out as .clang-format says"
  exit 0
fi
if [ "$fix" -eq 1 ]; then
  "$format" --style=file -i "${differ[@]}"
  echo "format: laid out ${#differ[@]} of $checked files again: ${differ[*]}"
  exit 0
fi
echo "format: ${#differ[@]} of $checked files differ from .clang-format" \
  "(scripts/check-format.sh --fix lays them out):" >&2
for file in "${differ[@]}"; do
  "$format" --style=file "$file" | diff -u --label "$file" --label "$file (clang-format)" "$file" - \
    | head -n 40 >&2 || true
done
exit 1
