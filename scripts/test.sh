#!/bin/bash
# Every test: the native unit and end-to-end tests, the same unit tests under
# Wine on the Windows code, and the Windows end-to-end tests (under Xvfb for
# the window), the README's main command as a newcomer runs it, and the
# layout of the sources. Prints one closing line with the totals.
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
# Go on after a failed suite, so that one run shows every failure; each failed
# command is still named.
set +e
cd "$here"
"$here/scripts/build.sh" || exit 1

# Pass or fail comes from the exit statuses (ctest's for the suites); the
# closing line's counts from ctest's JUnit records.
status=0
passed=0
failed=0

# The line a first installation of the stand-in product prints, as the
# tests' product module has it.
first_summary=$(/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import product as p
print(p.summary(p.SAMPLE_FILES, 0), end="")' "$here/tests/e2e")

# scripts/run.sh as a newcomer runs it: in a Wine prefix that does not exist
# yet, without a display (so no window opens) and without the Wine settings
# of this script. It must print the summary line and end with status 0.
newcomer_run() {
  echo "== main command, fresh Wine prefix"
  local prefix="$here/build/newcomer/wineprefix" log rc
  rm -rf "$here/build/newcomer" && mkdir -p "$here/build/newcomer"
  log="$here/build/newcomer/run.log"
  env -u DISPLAY -u WAYLAND_DISPLAY -u WINEDEBUG -u WINEDLLOVERRIDES -u VK_ICD_FILENAMES \
    WINEPREFIX="$prefix" "$here/scripts/run.sh" </dev/null >"$log" 2>&1
  rc=$?
  sed 's/^/  /' "$log"
  if [ "$rc" -eq 0 ] && grep -qxF "$first_summary" "$log"; then
    echo "main command: passed"
    passed=$((passed + 1))
  else
    echo "main command: FAILED (status $rc, or no summary line)"
    failed=$((failed + 1))
    status=1
  fi
  rm -rf "$prefix"
}
newcomer_run

# The sources' layout, as one check.
echo "== format"
if "$here/scripts/check-format.sh"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi

source "$here/scripts/wine-env.sh"

# A display of our own for the window tests.
# Xvfb picks a free display number itself and writes it on descriptor 3.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$display_file")"
rm -f "$display_file"
wine_start || exit 1
cleanup() { wine_stop; kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
run_suite() {
  local name=$1 dir=$2
  echo "== $name"
  local junit="$here/$dir/Testing/korvel-junit.xml" ok=1
  rm -f "$junit"
  (cd "$dir" && ctest --output-on-failure --timeout 900 --no-tests=error \
    --output-junit "$junit" "${@:3}") || ok=0
  local counts
  counts=$(/usr/bin/python3 - "$junit" 2>/dev/null <<'PY'
import sys
import xml.etree.ElementTree as ET
states = [case.get("status") for case in ET.parse(sys.argv[1]).getroot().iter("testcase")]
print(states.count("run"), states.count("fail"))
PY
  ) || counts="0 0"
  set -- $counts
  passed=$((passed + $1))
  failed=$((failed + $2))
  if [ "$ok" -eq 0 ]; then
    status=1
    # A failure that names no test (none found, a record not written).
    [ "$2" -gt 0 ] || failed=$((failed + 1))
  fi
}

run_suite "native" build/linux
run_suite "windows (Wine)" build/windows

# The native tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the threaded parts under ThreadSanitizer. They reuse the package the
# native build made.
pkg=$(sed -n 's/^KORVEL_BUILT_PACKAGE:INTERNAL=//p' build/linux/CMakeCache.txt)
sanitized() {
  local dir=$1 sanitize=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE="$sanitize" \
    -DKORVEL_PACKAGE_FILE="$pkg" >/dev/null && cmake --build "$dir" >/dev/null
}
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1
if sanitized build/asan address,undefined; then
  run_suite "native, ASan + UBSan" build/asan
else
  echo "ASan build failed"; failed=$((failed + 1)); status=1
fi
if sanitized build/tsan thread; then
  run_suite "native, TSan" build/tsan -L '^threads$'
else
  echo "TSan build failed"; failed=$((failed + 1)); status=1
fi
echo "tests: $passed passed, $failed failed"
exit "$status"
