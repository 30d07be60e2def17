# Sourced by the scripts that run Windows programs: the project's Wine prefix,
# a running wineserver, and the software Vulkan driver for Direct3D 12.
here=${here:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX="${WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export VK_ICD_FILENAMES="$here/build/deps/mesa/icd.json"
export LD_LIBRARY_PATH="$here/build/deps/mesa/usr/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Starts a persistent wineserver for WINEPREFIX, making the prefix first if
# it is new. The end-to-end tests start their own prefixes with it too.
wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
    # The server the first start leaves behind ends a few seconds later; a
    # persistent one cannot start while it runs.
    wineserver -w 2>/dev/null || true
  fi
  # Fails harmlessly when a server of this prefix is already running (left
  # by an interrupted run): wine_stop ends it all the same.
  wineserver -p 2>/dev/null || true
  # Wine's background services inherit the standard streams of the first
  # program; start them with everything sent nowhere.
  /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends every program of WINEPREFIX and its server, and waits for them.
wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
