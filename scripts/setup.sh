#!/bin/bash
# Installs what the builds and tests need on Debian 12, and fetches the
# sources and drivers that come from Debian's archive but not as installed
# packages. Safe to run again: it only does what is missing.
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
deps="$here/build/deps"

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev googletest libgtest-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 xvfb xdotool imagemagick x11-utils mesa-vulkan-drivers
  icoutils python3-pefile python3-pil python3-fonttools libglfw3-dev libimgui-dev libstb-dev
  libarchive-tools fonts-dejavu-core fonts-droid-fallback librsvg2-bin dpkg-dev zenity
  libxxhash-dev libisal-dev nasm osslsigncode openssl
  # The layout of the sources (scripts/check-format.sh) follows this version.
  clang-format-14
  # The packer's compressor.
  libdeflate-dev
  # What cuts the window's fonts down to its letters (cmake/fonts.cmake).
  python3-fonttools
  # The installer the benchmarks set beside KORVEL_Setup.exe (bench/nsis.py).
  nsis
  # A window manager for the tests that minimise, restore and raise windows.
  openbox
  # The test that checks the bill of materials against its format's schema.
  python3-jsonschema
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A private apt configuration for Debian sources and bookworm-backports, so
# that the system's own sources are left alone.
apt_private() {
  apt-get -o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$deps/apt/sources" \
    -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" \
    -o Debug::NoLocking=1 "$@"
}
apt_private_update() {
  [ -f "$deps/apt/updated" ] && return 0
  mkdir -p "$deps/apt/sources" "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial"
  cat > "$deps/apt/sources/extra.sources" <<SRC
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt_private update -qq
  touch "$deps/apt/updated"
}

# Dear ImGui's sources, for the Windows build (Win32 and Direct3D 12 back-ends).
if [ ! -f "$deps/imgui/imgui.cpp" ]; then
  apt_private_update
  rm -rf "$deps/imgui-src" && mkdir -p "$deps/imgui-src"
  (cd "$deps/imgui-src" && apt_private source -qq imgui/bookworm >/dev/null 2>&1)
  src=$(find "$deps/imgui-src" -maxdepth 1 -mindepth 1 -type d -name 'imgui-*' | head -n 1)
  rm -rf "$deps/imgui" && mv "$src" "$deps/imgui"
fi

# A software Vulkan driver recent enough for Direct3D 12 under Wine.
if [ ! -f "$deps/mesa/icd.json" ]; then
  apt_private_update
  rm -rf "$deps/mesa" "$deps/mesa-debs" && mkdir -p "$deps/mesa-debs"
  (cd "$deps/mesa-debs" && apt_private download -qq mesa-vulkan-drivers/bookworm-backports \
    libdrm2/bookworm-backports libdrm-amdgpu1/bookworm-backports >/dev/null 2>&1)
  for deb in "$deps"/mesa-debs/*.deb; do dpkg-deb -x "$deb" "$deps/mesa"; done
  lib="$deps/mesa/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so"
  [ -f "$lib" ]
  printf '{"file_format_version":"1.0.0","ICD":{"library_path":"%s","api_version":"1.3.0"}}\n' "$lib" \
    > "$deps/mesa/icd.json"
fi
# ISA-L's inflater for the Windows build: Debian's source, assembled with
# nasm for mingw-w64 into a static library the installer links.
if [ ! -f "$deps/isal/bin/isa-l.a" ]; then
  apt_private_update
  rm -rf "$deps/isal-src" "$deps/isal" && mkdir -p "$deps/isal-src"
  (cd "$deps/isal-src" && apt_private source -qq libisal/bookworm >/dev/null 2>&1)
  src=$(find "$deps/isal-src" -maxdepth 1 -mindepth 1 -type d -name 'libisal-*' | head -n 1)
  # Its makefile probes the compiler noisily: the log is shown on failure only.
  if ! make -C "$src" -f Makefile.unx arch=mingw AS=nasm -j"$(nproc)" lib >"$deps/isal-build.log" 2>&1 \
      || [ ! -f "$src/bin/isa-l.a" ]; then
    tail -n 30 "$deps/isal-build.log"
    exit 1
  fi
  mv "$src" "$deps/isal"
fi
# The JSON schemas of CycloneDX 1.5 (the bill of materials' format, with the
# SPDX licence list and JSF they refer to), as CycloneDX's own library ships
# them on the npm registry; the tests check the bill of materials with them.
cyclonedx_version=10.5.1
cyclonedx_sha512=a88f523f7b343a611a45d35b75cbf02773ce297b4a5fc10925d994aa18a5d93ad4340df1376d1873cb0cef72dc9f34477e215c255118d163a67cd8fd664b5eb0
cyclonedx="$deps/cyclonedx-library-$cyclonedx_version"
if [ ! -f "$cyclonedx/res/schema/bom-1.5.SNAPSHOT.schema.json" ]; then
  command -v npm >/dev/null || { echo "setup: npm is missing (it comes with Node.js)" >&2; exit 1; }
  fetched=$(mktemp -d)
  (cd "$fetched" && npm pack --silent "@cyclonedx/cyclonedx-library@$cyclonedx_version" >/dev/null)
  tarball="$fetched/cyclonedx-cyclonedx-library-$cyclonedx_version.tgz"
  echo "$cyclonedx_sha512  $tarball" | sha512sum --check --quiet
  rm -rf "$cyclonedx" && mkdir -p "$cyclonedx"
  tar -xzf "$tarball" -C "$cyclonedx" --strip-components=1 package/res/schema package/LICENSE
  rm -rf "$fetched"
fi
echo "setup: ready"
