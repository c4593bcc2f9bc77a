#!/usr/bin/env bash
# Builds brimlo and opens it on a fresh copy of the demo game directory,
# build-demo/demo-game/, made anew each run; after the editor ends it says
# where that copy is, so the changed save (and its SAVETREE.BAK) can be
# looked at. The bundled demo saves themselves never change.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" --build
build="$top/build-demo"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target brimlo make_demo_game -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
game="$build/demo-game"
rm -rf "$game"
"$build/make_demo_game" "$game"
status=0
"$build/brimlo" "$game" || status=$?
echo "The demo game directory is $game"
exit "$status"
