#!/bin/bash
# Builds the native Linux program and its tests (build/linux) and the Windows
# installer KORVEL_Setup.exe with its tests (build/windows). Extra arguments
# go to both CMake configurations (e.g. -DKORVEL_PRODUCT_DIR=/path/to/product).
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
cd "$here"
"$here/scripts/setup.sh"

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build/linux
# The Windows build takes the package the native build just made, so the
# product is generated and compressed once.
pkg=$(sed -n 's/^KORVEL_BUILT_PACKAGE:INTERNAL=//p' build/linux/CMakeCache.txt)
windows_args=("$@")
if ! printf '%s\n' "$@" | grep -q '^-DKORVEL_PACKAGE_FILE='; then
  windows_args+=("-DKORVEL_PACKAGE_FILE=$pkg")
fi
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" "${windows_args[@]}" >/dev/null
cmake --build build/windows
echo "build: $here/build/windows/src/KORVEL_Setup.exe"
