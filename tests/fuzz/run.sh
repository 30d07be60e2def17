#!/bin/bash
# Builds a fuzz target with clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer, and runs it on the seed corpus for a fixed time. Targets:
# "install" (the extraction) and "inflate_diff" (the inflaters compared).
# usage: tests/fuzz/run.sh [seconds=300] [install|inflate_diff]
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/strict.sh"
seconds=${1:-300}
target=${2:-install}
case "$target" in
  install|inflate_diff) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
build="$here/build/fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF -DKORVEL_SANITIZE=address,undefined >/dev/null
cmake --build "$build" --target "korvel_${target}_fuzz" korvel_fuzz_seeds
work="$build/corpus"
[ "$target" = install ] || work="$build/corpus-$target"
mkdir -p "$work"
cp -n "$here"/tests/fuzz/corpus/* "$work"/
export KORVEL_FUZZ_DIR="${KORVEL_FUZZ_DIR:-/dev/shm}"
"$build/tests/fuzz/korvel_${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -max_len=65536 -print_final_stats=1 "$work" 2>&1 | tail -n 25
rm -rf "$KORVEL_FUZZ_DIR"/korvel-fuzz-*
