#!/bin/bash
# The main job: installs the packages the build needs, builds the installer
# (only the programs this job runs: the packer, the stand-in product and
# KORVEL_Setup.exe; scripts/test.sh builds the rest), then installs the
# built-in package unattended (under Wine) into a fresh folder and prints the
# summary line. Each stage says how long it took. With a display (DISPLAY
# set), it then opens the installer window.
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"

# Runs one stage, named before it starts and timed when it ends.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  local took=$((SECONDS - start))
  echo "== $name: $((took / 60)) min $((took % 60)) s"
}

target="$here/build/demo-install"
install_unattended() {
  rm -rf "$target"
  echo "Unattended installation into $target:"
  KORVEL_SETUP_SANS_FENETRE="Z:${target//\//\\}" \
    /usr/lib/wine/wine64 "$here/build/windows/src/KORVEL_Setup.exe" </dev/null
}

stage "installing packages" "$here/scripts/setup.sh"
stage "building" "$here/scripts/build.sh" --installer --no-setup "$@"
source "$here/scripts/wine-env.sh"
trap wine_stop EXIT
stage "starting Wine" wine_start
stage "installing" install_unattended
if [ -n "${DISPLAY:-}" ]; then
  echo "Opening the installer window on $DISPLAY"
  /usr/lib/wine/wine64 "$here/build/windows/src/KORVEL_Setup.exe" </dev/null
fi
