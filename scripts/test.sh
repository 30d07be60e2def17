#!/bin/bash
# Every test: the native unit and end-to-end tests, the same unit tests under
# Wine on the Windows code, and the Windows end-to-end tests (under Xvfb for
# the window). Prints one closing line with the totals.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
"$here/scripts/build.sh" || exit 1
source "$here/scripts/wine-env.sh"

# A display of our own for the window tests.
# Xvfb picks a free display number itself and writes it on descriptor 3.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$display_file")"
rm -f "$display_file"
wine_start
cleanup() { wine_stop; kill "$xvfb_pid" 2>/dev/null; }
trap cleanup EXIT

# Pass or fail comes from ctest's exit status; the closing line's counts
# from its JUnit record.
status=0
passed=0
failed=0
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
