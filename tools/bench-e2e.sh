#!/usr/bin/env bash
# bench-e2e.sh [--rss] [BUILD-DIR]: times what a user waits for in the whole
# program, on a large save, against reading that save with cat; with --rss,
# measures the memory the item editor takes for each item instead.
#
# Builds brimlo and make_bench_game (Release, in build-bench-e2e/ unless a
# build directory is given; an existing one is built as configured), writes
# two game directories with one slot each, SAVE0, holding a save of random
# bytes and one of small numbers, the player near the end of each (so
# start-up's player search reads nearly the whole file). Then, on each save,
# times these rows, in this order, the keys given from a pipe:
#
#   open, leave        "1" (open slot 1), "0" (leave the main menu)
#   item editor        "1", "9" (the item editor), "0" (leave it), "0"
#   item editor twice  "1", "9", "0", "9" (its second visit, a new search), "0", "0"
#   monster editor     "1", "8" (the monster editor), "0", "0"
#   cp + sync          `cp SAVETREE.DAT COPY.DAT && sync COPY.DAT`: one copy
#                      of the save and its fsync, what the backup costs at least
#   repair all         "1", "9", "S" (repair every item), "0" (leave the item
#                      editor: the backup is made, the items written), "0"
#   repair, no backup  the same with --no-backup
#
# Each row runs RUNS times (7 unless set, at least 5) in turns with
# `cat SAVETREE.DAT > /dev/null`, the file in the page cache for both: once
# with every processor the script may use, once on one (the processes pinned
# to the first of them). Prints each row's medians and their ratio; below
# "open, leave" and "repair all" their target, the time each should stay
# within (1.5x its cat; for the repair, cp + sync more) and whether it did.
#
# Checks that the program reached the screens the keys lead to (the main
# menu, every item, every monster) and ended with status 0 in every run;
# that the read-only rows left the slot byte for byte as it was; that every
# run of "repair all" starts from the save as generated (copied back and
# synced, SAVETREE.BAK removed, before its clock starts) and leaves the save
# make_bench_game's repaired copy describes (cmp) and the original as its
# backup, and "repair, no backup" the same save and no backup.
#
# --rss: the item editor opened and left (keys "1", "9", "0", "0") on saves
# of random bytes holding 100,000 items in 64 MiB and 1,000,000 in 256 MiB,
# its most memory resident (the ru_maxrss of the process, through a small
# wrapper the script builds) the median of RUNS runs, and the same on a save
# of the same size without items; prints the difference over the items, the
# bytes the editor holds for each item.
#
# Environment: RUNS (runs of each), MIB (the save's size, 256; 64 to 1024 make
# sense, and TMPDIR needs room for about 7 times it), ITEMS and MONSTERS (the
# records in the save; by default 100,000 items and 10,000 monsters per
# 256 MiB), KEEP=1 keeps the game directories (their path is printed),
# PROGRAM=FILE times that brimlo instead of the one built (another build of
# it, to set two side by side on the same saves).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
rss=0
if [[ ${1:-} == --rss ]]; then
  rss=1
  shift
fi
build=${1:-"$top/build-bench-e2e"}
runs=${RUNS:-7}
mib=${MIB:-256}
items=${ITEMS:-$((100000 * mib / 256))}
monsters=${MONSTERS:-$((10000 * mib / 256))}
target_ratio=1.5
if ((runs < 5)); then
  echo "bench-e2e: RUNS must be at least 5" >&2
  exit 2
fi
# The build jobs, one_cpu, quietly and median.
. "$top/tools/bench-lib.sh"

# --- Build ----------------------------------------------------------------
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
# max_rss OUT PROGRAM [ARGUMENTS...]: runs the program and writes the most
# memory it held resident, in KiB, to OUT; ends with the program's status.
max_rss="$build/max_rss"
if ((rss)) && { [[ ! -x "$max_rss" ]] || [[ "$0" -nt "$max_rss" ]]; }; then
  quietly "${CXX:-c++}" -O2 -x c++ -o "$max_rss" - <<'CXX'
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: max_rss OUT PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return std::perror("max_rss: fork"), 1;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror("max_rss: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return std::perror("max_rss: wait"), 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out || std::fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(out) != 0) {
    return std::perror(argv[1]), 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
CXX
fi
rm -f "$build_log"
brimlo=${PROGRAM:-"$build/brimlo"}

work=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-bench-e2e.XXXXXX")
if [[ "${KEEP:-0}" == 1 ]]; then
  trap 'echo "bench-e2e: the game directories are in $work/game"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

# --- The item editor's memory --------------------------------------------
# The median of RUNS runs' max RSS (KiB) of the item editor opened and left
# on the random save of a game made with `make_bench_game DIR MIB ITEMS 0`.
item_editor_rss() {
  local mib=$1 items=$2 game="$work/game/rss-$1-$2" status i
  local -a kib=()
  "$build/make_bench_game" "$game" "$mib" "$items" 0 >/dev/null
  # Without items the editor says so and waits for a key.
  local keys='1\r9\r0\r0\r' expected="out of *$items\b"
  ((items > 0)) || { keys='1\r9\r\r0\r'; expected="No Items Found"; }
  for ((i = 0; i < runs; ++i)); do
    status=0
    printf "$keys" | "$max_rss" "$work/kib" "$brimlo" "$game/random" >"$work/screens" 2>"$work/errors" || status=$?
    if ((status != 0)) || ! grep -aqE "$expected" "$work/screens"; then
      echo "bench-e2e: the item editor on $items items in $mib MiB ended with status $status," \
        "or did not show /$expected/:" >&2
      tail -c 2000 "$work/screens" >&2 || true
      cat "$work/errors" >&2
      return 1
    fi
    kib+=("$(cat "$work/kib")")
  done
  rm -rf "$game"
  printf '%s\n' "${kib[@]}" | median
}

if ((rss)); then
  echo "bench-e2e: the item editor opened and left, its max RSS the median of $runs runs"
  printf '%9s %9s %14s %15s %15s\n' items "save MiB" "max RSS KiB" "no items KiB" "bytes per item"
  for point in "64 100000" "256 1000000"; do
    read -r point_mib point_items <<<"$point"
    with=$(item_editor_rss "$point_mib" "$point_items")
    without=$(item_editor_rss "$point_mib" 0)
    printf '%9s %9s %14s %15s %15s\n' "$point_items" "$point_mib" "$with" "$without" \
      "$(awk -v w="$with" -v o="$without" -v n="$point_items" 'BEGIN { printf "%.0f", (w - o) * 1024 / n }')"
  done
  exit 0
fi

# --- The games ------------------------------------------------------------
"$build/make_bench_game" "$work/game" "$mib" "$items" "$monsters" >/dev/null

# The clock is bash's own $EPOCHREALTIME (seconds with six decimals) read
# straight into a variable, so that no process is started around a run.

# The rows, in the order they run: the read-only ones first, the floor of
# the repair's target before it.
rows=(open items items-twice monsters cp-sync repair repair-no-backup)
((items > 0)) || rows=(open items items-twice monsters)  # no repair without items
declare -A row_title=(
  [open]="open, leave" [items]="item editor" [items-twice]="item editor twice" [monsters]="monster editor"
  [repair]="repair all" [repair-no-backup]="repair, no backup" [cp-sync]="cp + sync")
declare -A row_keys=(
  [open]='1\r0\r' [items]='1\r9\r0\r0\r' [items-twice]='1\r9\r0\r9\r0\r0\r' [monsters]='1\r8\r0\r0\r'
  [repair]='1\r9\rS\r0\r0\r' [repair-no-backup]='1\r9\rS\r0\r0\r')

# What the screens of a row's run must show, as extended regular expressions.
screens_expected() {
  echo "Which do you wish to edit \(0 to exit\)"
  echo "Lyra Venn"
  case $1 in
    items* | repair*) ((items > 0)) && echo "out of *$items\b" || echo "No Items Found" ;;
    monsters) ((monsters > 0)) && echo "out of *$monsters\b" || echo "No Monsters Found" ;;
  esac
}

# The slot's files as the listing shows them: permissions, size, name.
listing() { ls -la "$1" | awk 'NR > 1 { print $1, $5, $NF }'; }

# Sets the slot up for a run of the row, off the clock: a writing row starts
# from the save as generated, made clean on the disk, without the backup or
# the copy an earlier run left.
prepare_run() {
  local row=$1
  case $row in
    repair*)
      cp "$original" "$save"
      sync "$save"
      rm -f "$slot/SAVETREE.BAK"
      ;;
    cp-sync) rm -f "$slot/COPY.DAT" ;;
  esac
}

# One run of the row; its screens go to $1, its errors to $work/errors.
run_row() {
  local row=$1 screens=$2
  case $row in
    cp-sync) cp "$save" "$slot/COPY.DAT" && sync "$slot/COPY.DAT" ;;
    repair-no-backup) printf "${row_keys[$row]}" | "$brimlo" --no-backup "$game" >"$screens" 2>"$work/errors" ;;
    *) printf "${row_keys[$row]}" | "$brimlo" "$game" >"$screens" 2>"$work/errors" ;;
  esac
}

# Empty when the slot holds what a run of the writing row must leave, else
# what differs.
check_written() {
  local row=$1
  case $row in
    repair)
      cmp -s "$save" "$repaired" || echo "the save is not the one with every item repaired"
      cmp -s "$slot/SAVETREE.BAK" "$original" || echo "SAVETREE.BAK is not the save as it was"
      ;;
    repair-no-backup)
      cmp -s "$save" "$repaired" || echo "the save is not the one with every item repaired"
      [[ ! -e "$slot/SAVETREE.BAK" ]] || echo "a backup was made"
      ;;
  esac
  return 0
}

# Times the row: RUNS runs, each followed by a cat of the save, on the
# processors the caller set. Prints the two medians in microseconds; says
# what went wrong on standard error and fails when a run did.
time_row() {
  local row=$1 status problem t0 t1 i
  local -a program_us=() cat_us=()
  for ((i = 0; i < runs; ++i)); do
    prepare_run "$row"
    status=0
    t0=${EPOCHREALTIME/./}
    run_row "$row" /dev/null || status=$?
    t1=${EPOCHREALTIME/./}
    if ((status != 0)); then
      echo "bench-e2e: $filler: $row ended with status $status:" >&2
      cat "$work/errors" >&2 2>/dev/null || true
      return 1
    fi
    program_us+=($((10#$t1 - 10#$t0)))
    problem=$(check_written "$row")
    if [[ -n "$problem" ]]; then
      echo "bench-e2e: $filler: $row, run $((i + 1)): $problem" >&2
      return 1
    fi
    t0=${EPOCHREALTIME/./}
    cat "$save" >/dev/null
    t1=${EPOCHREALTIME/./}
    cat_us+=($((10#$t1 - 10#$t0)))
  done
  echo "$(printf '%s\n' "${program_us[@]}" | median) $(printf '%s\n' "${cat_us[@]}" | median)"
}

# One run of the row untimed, its screens kept: it must get where the keys
# lead and leave what the row must leave.
check_row() {
  local row=$1 status=0 pattern problem
  prepare_run "$row"
  run_row "$row" "$work/screens" || status=$?
  if ((status != 0)); then
    echo "bench-e2e: $filler: $row ended with status $status:" >&2
    cat "$work/errors" >&2 2>/dev/null || true
    return 1
  fi
  if [[ $row != cp-sync ]]; then
    while read -r pattern; do
      if ! grep -aqE "$pattern" "$work/screens"; then
        echo "bench-e2e: $filler: $row did not show /$pattern/:" >&2
        tail -c 2000 "$work/screens" >&2 || true
        return 1
      fi
    done < <(screens_expected "$row")
  fi
  problem=$(check_written "$row")
  if [[ -n "$problem" ]]; then
    echo "bench-e2e: $filler: $row: $problem" >&2
    return 1
  fi
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1e3 }'; }
ratio() { awk -v p="$1" -v c="$2" 'BEGIN { printf "%.2f", p / c }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "within" : "over" }'; }

failed=0
echo "bench-e2e: ${mib} MiB saves, $items items, $monsters monsters; the median of $runs runs, each beside a cat"
printf '%-7s %-18s %28s   %28s\n' "" "" "all processors ($(nproc))" "one processor (#$one_cpu)"
printf '%-7s %-18s %10s %9s %7s   %10s %9s %7s\n' filler row "brimlo ms" "cat ms" ratio "brimlo ms" "cat ms" ratio
for filler in random dense; do
  game="$work/game/$filler"
  slot="$game/SAVE0"
  save="$slot/SAVETREE.DAT"
  original="$work/original.DAT"
  repaired="$work/game/$filler-repaired.DAT"
  cp "$save" "$original"
  listing_before=$(listing "$slot")
  cat "$save" >/dev/null
  declare -A program_us=() cat_us=()
  for row in "${rows[@]}"; do
    if ! check_row "$row"; then
      failed=1
      break
    fi
    line=$(printf '%-7s %-18s' "$filler" "${row_title[$row]}")
    for cpus in all one; do
      # The pinned runs are timed in a subshell pinned to the one processor.
      if ! medians=$([[ $cpus == all ]] || taskset -pc "$one_cpu" "$BASHPID" >/dev/null; time_row "$row"); then
        failed=1
        break 2
      fi
      program_us[$row,$cpus]=${medians% *}
      cat_us[$row,$cpus]=${medians#* }
      [[ $cpus == all ]] && gap="" || gap="  "
      line+=$(printf '%s %10s %9s %7s' "$gap" "$(ms "${program_us[$row,$cpus]}")" "$(ms "${cat_us[$row,$cpus]}")" \
        "$(ratio "${program_us[$row,$cpus]}" "${cat_us[$row,$cpus]}")")
    done
    echo "$line"
    case $row in
      open | repair)
        # The target: within 1.5x cat, and for the repair cp + sync more.
        line=$(printf '%-7s %-18s' "" "  target")
        for cpus in all one; do
          [[ $cpus == all ]] && gap="" || gap="  "
          [[ $row == open ]] && floor_us=0 || floor_us=${program_us[cp-sync,$cpus]}
          target_us=$(awk -v f="$floor_us" -v c="${cat_us[$row,$cpus]}" -v t="$target_ratio" \
            'BEGIN { printf "%.0f", f + t * c }')
          line+=$(printf '%s %10s %9s %7s' "$gap" "$(ms "$target_us")" "" \
            "$(within "${program_us[$row,$cpus]}" "$target_us")")
        done
        echo "$line"
        ;;
    esac
    if [[ $row == monsters ]]; then
      # The last read-only row: the slot must be as it was.
      if ! cmp -s "$save" "$original"; then
        echo "bench-e2e: $filler: the save changed" >&2
        failed=1
      fi
      listing_after=$(listing "$slot")
      if [[ "$listing_after" != "$listing_before" ]]; then
        echo "bench-e2e: $filler: the slot's files changed:" >&2
        diff <(echo "$listing_before") <(echo "$listing_after") >&2 || true
        failed=1
      fi
    fi
  done
  # The slot as generated again, for a look at it with KEEP=1.
  cp "$original" "$save"
  rm -f "$slot/SAVETREE.BAK" "$slot/COPY.DAT" "$original"
done
exit "$failed"
