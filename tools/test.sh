#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit tests and the
# end-to-end tests of the real program in tmux. Exits non-zero on any failure.
#   tools/test.sh              the normal build, in build/
#   tools/test.sh --sanitize   with AddressSanitizer and UBSan, in build-sanitize/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" --e2e

build="$top/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLO_SANITIZE=OFF -DBRIMLO_TESTS=ON -DBRIMLO_BENCHMARKS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-sanitize"
  options=(-DCMAKE_BUILD_TYPE=Debug -DBRIMLO_SANITIZE=ON -DBRIMLO_TESTS=ON -DBRIMLO_BENCHMARKS=OFF)
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$build" "${options[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
# A build without tests must fail here, not pass with nothing run.
ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300
