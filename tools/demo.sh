#!/usr/bin/env bash
# Builds brimlo and opens it on a fresh copy of the demo game directory.
# The copy is made anew each time, so nothing a session changes is kept.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build-demo" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build-demo" --target brimlo make_demo_game -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
game=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-demo.XXXXXX")
"$top/build-demo/make_demo_game" "$game/DAGGER"
echo "Demo game directory: $game/DAGGER"
cd "$game/DAGGER"
exec "$top/build-demo/brimlo"
