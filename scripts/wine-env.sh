# Sourced by the scripts that run Windows programs: the project's Wine prefix,
# a running wineserver, and the software Vulkan driver for Direct3D 12.
here=${here:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX="${WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export VK_ICD_FILENAMES="$here/build/deps/mesa/icd.json"
export LD_LIBRARY_PATH="$here/build/deps/mesa/usr/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
  fi
  wineserver -p
  # Wine's background services inherit the standard streams of the first
  # program; start them with everything sent nowhere.
  /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() { wineserver -k 2>/dev/null || true; }
