#!/bin/bash
# Builds the native Linux program and its tests (build/linux) and the Windows
# installer KORVEL_Setup.exe with its tests (build/windows).
#
#   scripts/build.sh [--installer] [--no-setup] [CMAKE_ARGUMENTS...]
#
#   --installer  only what the installer needs: the packer, the stand-in
#                product and its package (native build), and KORVEL_Setup.exe
#                (Windows build); no tests, no benchmarks
#   --no-setup   the caller has already run scripts/setup.sh
#
# Other arguments go to both CMake configurations (e.g.
# -DKORVEL_PRODUCT_DIR=/path/to/product).
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
cd "$here"

installer_only=0
setup=1
while [ $# -gt 0 ]; do
  case "$1" in
    --installer) installer_only=1 ;;
    --no-setup) setup=0 ;;
    *) break ;;
  esac
  shift
done
[ "$setup" -eq 0 ] || "$here/scripts/setup.sh"

# The targets of each build: everything, or the package (with the tools that
# make it) and the installer that carries it.
linux_targets=()
windows_targets=()
if [ "$installer_only" -eq 1 ]; then
  linux_targets=(--target korvel_package)
  windows_targets=(--target KORVEL_Setup)
fi

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build/linux "${linux_targets[@]}"
# The Windows build takes the package the native build just made, so the
# product is generated and compressed once.
pkg=$(sed -n 's/^KORVEL_BUILT_PACKAGE:INTERNAL=//p' build/linux/CMakeCache.txt)
windows_args=("$@")
if ! printf '%s\n' "$@" | grep -q '^-DKORVEL_PACKAGE_FILE='; then
  windows_args+=("-DKORVEL_PACKAGE_FILE=$pkg")
fi
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" "${windows_args[@]}" >/dev/null
cmake --build build/windows "${windows_targets[@]}"
echo "build: $here/build/windows/src/KORVEL_Setup.exe"
