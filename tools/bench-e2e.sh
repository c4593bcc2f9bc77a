#!/usr/bin/env bash
# bench-e2e.sh [BUILD-DIR]: times the whole program on a 256 MiB save against
# reading that save with cat.
#
# Builds brimlo and make_bench_game (Release, in build-bench-e2e/ unless a
# build directory is given; an existing one is built as configured), writes
# two game directories with one slot each, SAVE0, holding a 256 MiB save of
# random bytes and one of small numbers, the player near the end of each (so
# start-up's player search reads nearly the whole file). Then, on each save,
# RUNS times (7 unless set, at least 5) and in turns: brimlo opened on the
# game with the keys "1" (open slot 1) and "0" (leave the main menu) from a
# pipe, and `cat SAVETREE.DAT > /dev/null`, the file in the page cache for
# both. Prints the medians and their ratio, and checks that the program
# reached the main menu, ended with status 0 and left the slot byte for byte
# as it was.
#
# Environment: RUNS (runs of each), MIB (the save's size, 256), KEEP=1 keeps
# the game directories (their path is printed).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-bench-e2e"}
runs=${RUNS:-7}
mib=${MIB:-256}
target_ratio=1.5
if ((runs < 5)); then
  echo "bench-e2e: RUNS must be at least 5" >&2
  exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 6)) && jobs=6

# --- Build ----------------------------------------------------------------
build_log=$(mktemp "${TMPDIR:-/tmp}/brimlo-bench-e2e-build.XXXXXX")
# Runs a build step quietly; shows what it said when it fails.
quietly() {
  if ! "$@" >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
  fi
}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  quietly cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF
fi
targets=$(cmake --build "$build" --target help 2>&1 || true)
if grep -qw make_bench_game <<<"$targets"; then
  quietly cmake --build "$build" --target brimlo make_bench_game -j "$jobs"
else
  # A tree whose CMakeLists.txt has no make_bench_game target yet: the tool
  # is built by hand on the libraries the build makes.
  quietly cmake --build "$build" --target brimlo brimlo_savebuilder -j "$jobs"
  stale=0
  for input in "$top/tools/make_bench_game.cpp" "$top/bench/bench_saves.cpp" "$top/bench/bench_saves.h" \
               "$build/libbrimlo_savebuilder.a" "$build/libbrimlo_core.a"; do
    [[ "$input" -nt "$build/make_bench_game" ]] && stale=1
  done
  if [[ ! -x "$build/make_bench_game" ]] || ((stale)); then
    quietly "${CXX:-c++}" -std=c++20 -O2 -I"$top/src" -I"$top/tests/support" -I"$top/bench" \
      "$top/tools/make_bench_game.cpp" "$top/bench/bench_saves.cpp" \
      "$build/libbrimlo_savebuilder.a" "$build/libbrimlo_core.a" -pthread -o "$build/make_bench_game"
  fi
fi
rm -f "$build_log"
brimlo="$build/brimlo"

# --- The games ------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-bench-e2e.XXXXXX")
if [[ "${KEEP:-0}" == 1 ]]; then
  trap 'echo "bench-e2e: the game directories are in $work/game"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
"$build/make_bench_game" "$work/game" "$mib" >/dev/null

# The clock is bash's own $EPOCHREALTIME (seconds with six decimals) read
# straight into a variable, so that no process is started around a run.

# The median of the numbers on standard input, one a line.
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

failed=0
printf '%-8s %12s %12s %8s  (median of %d runs, %d MiB save)\n' filler "brimlo ms" "cat ms" ratio "$runs" "$mib"
for filler in random dense; do
  game="$work/game/$filler"
  save="$game/SAVE0/SAVETREE.DAT"
  cp "$save" "$work/original.DAT"
  listing_before=$(ls -la "$game/SAVE0" | awk 'NR > 1 { print $1, $5, $NF }')
  cat "$save" >/dev/null
  # One run untimed, its screens kept, to see that it got where it should.
  status=0
  printf '1\r0\r' | "$brimlo" "$game" >"$work/screens" 2>"$work/errors" || status=$?
  if ((status != 0)) || ! grep -q "Which do you wish to edit (0 to exit)" "$work/screens" ||
     ! grep -q "Lyra Venn" "$work/screens"; then
    echo "bench-e2e: $filler: the program did not reach the main menu (status $status):" >&2
    tail -c 2000 "$work/screens" >&2 || true
    cat "$work/errors" >&2 || true
    failed=1
    continue
  fi
  program_us=()
  cat_us=()
  for ((i = 0; i < runs; ++i)); do
    t0=${EPOCHREALTIME/./}
    printf '1\r0\r' | "$brimlo" "$game" >/dev/null 2>"$work/errors" || status=$?
    t1=${EPOCHREALTIME/./}
    if ((status != 0)); then
      echo "bench-e2e: $filler: the program ended with status $status:" >&2
      cat "$work/errors" >&2
      failed=1
      break
    fi
    program_us+=($((10#$t1 - 10#$t0)))
    t0=${EPOCHREALTIME/./}
    cat "$save" >/dev/null
    t1=${EPOCHREALTIME/./}
    cat_us+=($((10#$t1 - 10#$t0)))
  done
  if ! cmp -s "$save" "$work/original.DAT"; then
    echo "bench-e2e: $filler: the save changed" >&2
    failed=1
  fi
  rm -f "$work/original.DAT"
  listing_after=$(ls -la "$game/SAVE0" | awk 'NR > 1 { print $1, $5, $NF }')
  if [[ "$listing_after" != "$listing_before" ]]; then
    echo "bench-e2e: $filler: the slot's files changed:" >&2
    diff <(echo "$listing_before") <(echo "$listing_after") >&2 || true
    failed=1
  fi
  ((${#program_us[@]} == runs)) || continue
  program_ms=$(printf '%s\n' "${program_us[@]}" | median | awk '{ printf "%.1f", $1 / 1e3 }')
  cat_ms=$(printf '%s\n' "${cat_us[@]}" | median | awk '{ printf "%.1f", $1 / 1e3 }')
  ratio=$(awk -v p="$program_ms" -v c="$cat_ms" 'BEGIN { printf "%.2f", p / c }')
  verdict=$(awk -v r="$ratio" -v t="$target_ratio" 'BEGIN { print (r <= t) ? "within" : "over" }')
  printf '%-8s %12s %12s %8s  (%s the target of %sx)\n' "$filler" "$program_ms" "$cat_ms" "$ratio" "$verdict" \
    "$target_ratio"
done
exit "$failed"
