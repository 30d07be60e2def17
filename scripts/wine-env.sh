# Sourced by the scripts that run Windows programs: the project's Wine prefix
# (or the one WINEPREFIX names), a running wineserver, and the software Vulkan
# driver for Direct3D 12.
here=${here:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX="${WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export VK_ICD_FILENAMES="$here/build/deps/mesa/icd.json"
export LD_LIBRARY_PATH="$here/build/deps/mesa/usr/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Starts a persistent wineserver for WINEPREFIX, so that each Windows program
# starts in a fraction of a second, making the prefix first if it is new. The
# end-to-end tests start their own prefixes with it too. Returns non-zero,
# having said why, when Wine cannot be started.
wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    local log
    log=$(mktemp)
    if ! /usr/lib/wine/wine64 wineboot -i </dev/null >"$log" 2>&1; then
      echo "wine: wineboot -i failed in $WINEPREFIX:" >&2
      tail -n 20 "$log" >&2
      rm -f "$log"
      return 1
    fi
    rm -f "$log"
    # The server wineboot started ends a few seconds after it; a persistent
    # one cannot start while it runs.
    wineserver -w
  fi
  # Status 2: a server of this prefix is already running (left by an
  # interrupted run); it serves as well, and wine_stop ends it all the same.
  local status=0
  wineserver -p 2>/dev/null || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
    echo "wine: wineserver -p failed with status $status in $WINEPREFIX" >&2
    return 1
  fi
  # Wine's background services inherit the standard streams of the first
  # program; start them with everything sent nowhere.
  /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends every program of WINEPREFIX and its server, and waits for them.
wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
