#!/bin/bash
# The main job: builds everything, then installs the built-in package
# unattended (under Wine) into a fresh folder and prints the summary line.
# With a display (DISPLAY set), it then opens the installer window.
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
"$here/scripts/build.sh" "$@"
source "$here/scripts/wine-env.sh"
wine_start
trap wine_stop EXIT

target="$here/build/demo-install"
rm -rf "$target"
echo "Unattended installation into $target:"
KORVEL_SETUP_SANS_FENETRE="Z:${target//\//\\}" \
  /usr/lib/wine/wine64 "$here/build/windows/src/KORVEL_Setup.exe" </dev/null
if [ -n "${DISPLAY:-}" ]; then
  echo "Opening the installer window on $DISPLAY"
  /usr/lib/wine/wine64 "$here/build/windows/src/KORVEL_Setup.exe" </dev/null
fi
