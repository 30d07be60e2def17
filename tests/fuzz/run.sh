#!/bin/bash
# Builds the fuzz target with clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer, and runs it on the seed corpus for a fixed time.
# usage: tests/fuzz/run.sh [seconds=300]
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/strict.sh"
seconds=${1:-300}
build="$here/build/fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF -DKORVEL_SANITIZE=address,undefined >/dev/null
cmake --build "$build" --target korvel_install_fuzz korvel_fuzz_seeds
work="$build/corpus"
mkdir -p "$work"
cp -n "$here"/tests/fuzz/corpus/* "$work"/
export KORVEL_FUZZ_DIR="${KORVEL_FUZZ_DIR:-/dev/shm}"
"$build/tests/fuzz/korvel_install_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 \
  -max_len=65536 -print_final_stats=1 "$work" 2>&1 | tail -n 25
rm -rf "$KORVEL_FUZZ_DIR"/korvel-fuzz-*
