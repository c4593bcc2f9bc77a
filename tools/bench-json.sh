#!/usr/bin/env bash
# bench-json.sh [BUILD-DIR]: times `brimlo export` and `brimlo import` as
# whole program runs, pinned to one processor, on saves of three sizes, and
# the most memory each run holds resident.
#
# Builds brimlo and make_bench_game (Release, in build-bench-json/ unless a
# build directory is given; an existing one is built as configured), then
# for each point writes a game with make_bench_game (its save of random
# bytes; the dense one is removed) and times these rows, in this order:
#
#   export                   brimlo export --slot 1 GAME > doc.json
#   export --compact         the same with --compact, > compact.json
#   import, unchanged        brimlo import --slot 1 doc.json GAME: the export
#                            read back, "the document changes nothing"
#   import, unchanged, cmp   the same with compact.json
#   import, items changed    brimlo import --slot 1 changed.json GAME: the
#                            export of make_bench_game's repaired save (every
#                            item's quality set to its max quality), so one
#                            field of every item whose quality was below it
#                            changes; the backup is made
#   import, changed, cmp     the same with the compact export of that save
#   import, changed, no bak  the same as "items changed" with --no-backup
#   cp + sync                `cp SAVETREE.DAT COPY.DAT && sync COPY.DAT`: what
#                            the import's backup costs at least
#
# The points (MiB of save, items, monsters): 32 10000 1000, 256 100000 10000
# and 1024 1000000 100000, the second the one with a target: every export and
# import row within 1 s. Each row runs RUNS times (5 unless set, at least 5)
# on the first processor the script may use (taskset), the save in the page
# cache; prints the median time, the median of the runs' max RSS
# (/usr/bin/time -f %M) and the time per 1,000 records (items and monsters).
#
# Checks every run: status 0; each export the same bytes as the first; an
# unchanged import leaves the save as it was and makes no backup; a changed
# import leaves the repaired save (cmp), the save as generated as its backup
# (none with --no-backup), and tells as many changed fields as the first run.
# A changed import starts from the save as generated (copied back and synced,
# the backup removed) before its clock starts.
#
# Environment: RUNS (runs of each row), POINTS (the points to measure, as
# "MIB:ITEMS:MONSTERS ..."; e.g. POINTS=256:100000:10000 for the target alone;
# TMPDIR needs room for about 10 times the largest save, and the machine
# memory for about 6 times it), KEEP=1 keeps the games and the last point's
# documents (their path is printed), PROGRAM=FILE times that brimlo instead
# of the one built.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-bench-json"}
runs=${RUNS:-5}
points=${POINTS:-"32:10000:1000 256:100000:10000 1024:1000000:100000"}
target_point="256:100000:10000"
target_ms=1000
if ((runs < 5)); then
  echo "bench-json: RUNS must be at least 5" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "bench-json: /usr/bin/time (GNU time) is missing: install the package time" >&2
  exit 1
fi
# The build jobs, one_cpu, quietly and median.
. "$top/tools/bench-lib.sh"

# --- Build ----------------------------------------------------------------
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  quietly cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF
fi
quietly cmake --build "$build" --target brimlo make_bench_game -j "$jobs"
rm -f "$build_log"
brimlo=${PROGRAM:-"$build/brimlo"}

work=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-bench-json.XXXXXX")
if [[ "${KEEP:-0}" == 1 ]]; then
  trap 'echo "bench-json: the games and documents are in $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

rows=(export export-compact import-same import-same-compact import-changed import-changed-compact
  import-changed-no-backup cp-sync)
declare -A row_title=(
  [export]="export" [export-compact]="export --compact"
  [import-same]="import, unchanged" [import-same-compact]="import, unchanged, cmp"
  [import-changed]="import, items changed" [import-changed-compact]="import, changed, cmp"
  [import-changed-no-backup]="import, changed, no bak" [cp-sync]="cp + sync")

# Sets the slot up for a run of the row, off the clock: a changing import
# starts from the save as generated, clean on the disk, without a backup.
prepare_run() {
  case $1 in
    import-changed*)
      cp "$original" "$save"
      sync "$save"
      rm -f "$slot/SAVETREE.BAK"
      ;;
    cp-sync) rm -f "$slot/COPY.DAT" ;;
  esac
}

# One run of the row, under /usr/bin/time (its max RSS in KiB to
# $work/rss); the program's messages go to $work/errors.
run_row() {
  local -a measured=(/usr/bin/time -f %M -o "$work/rss")
  case $1 in
    export) "${measured[@]}" "$brimlo" export --slot 1 "$game" >"$work/out.json" 2>"$work/errors" ;;
    export-compact) "${measured[@]}" "$brimlo" export --slot 1 --compact "$game" >"$work/out.json" 2>"$work/errors" ;;
    import-same) "${measured[@]}" "$brimlo" import --slot 1 "$work/doc.json" "$game" 2>"$work/errors" ;;
    import-same-compact) "${measured[@]}" "$brimlo" import --slot 1 "$work/compact.json" "$game" 2>"$work/errors" ;;
    import-changed) "${measured[@]}" "$brimlo" import --slot 1 "$work/changed.json" "$game" 2>"$work/errors" ;;
    import-changed-compact)
      "${measured[@]}" "$brimlo" import --slot 1 "$work/changed-compact.json" "$game" 2>"$work/errors" ;;
    import-changed-no-backup)
      "${measured[@]}" "$brimlo" import --slot 1 --no-backup "$work/changed.json" "$game" 2>"$work/errors" ;;
    cp-sync) "${measured[@]}" sh -c 'cp "$1" "$2" && sync "$2"' sh "$save" "$slot/COPY.DAT" ;;
  esac
}

# The summary line of a changing import, from its messages.
changed_summary() { grep '^brimlo: .* changed in ' "$work/errors" || true; }

# Empty when the run of the row left what it must, else what differs. The
# first run of a row sets what the later ones are held to.
check_run() {
  local row=$1 first=$2
  case $row in
    export | export-compact)
      # The first run's document is the one the imports read.
      local document="$work/doc.json"
      [[ $row == export ]] || document="$work/compact.json"
      if ((first)); then
        mv "$work/out.json" "$document"
      elif ! cmp -s "$work/out.json" "$document"; then
        echo "the document is not the one the first run wrote"
      fi
      rm -f "$work/out.json"
      ;;
    import-same*)
      grep -q 'the document changes nothing' "$work/errors" || echo "it did not say the document changes nothing"
      cmp -s "$save" "$original" || echo "the save changed"
      [[ ! -e "$slot/SAVETREE.BAK" ]] || echo "a backup was made"
      ;;
    import-changed*)
      cmp -s "$save" "$repaired" || echo "the save is not the one with every item repaired"
      if [[ $row == import-changed-no-backup ]]; then
        [[ ! -e "$slot/SAVETREE.BAK" ]] || echo "a backup was made"
      else
        cmp -s "$slot/SAVETREE.BAK" "$original" || echo "SAVETREE.BAK is not the save as it was"
      fi
      local summary
      summary=$(changed_summary)
      if ((first)); then
        [[ -n "$summary" ]] || echo "it told no summary of its changes"
        echo "$summary" >"$work/summary.$row"
      elif [[ "$summary" != "$(cat "$work/summary.$row")" ]]; then
        echo "it told another summary than the first run: $summary"
      fi
      ;;
  esac
  return 0
}

# Times the row: RUNS runs on the processor the caller pinned it to. Prints
# the median microseconds and the median max RSS in KiB; says what went
# wrong on standard error and fails when a run did.
time_row() {
  local row=$1 status problem t0 t1 i
  local -a program_us=() rss_kib=()
  for ((i = 0; i < runs; ++i)); do
    prepare_run "$row"
    status=0
    t0=${EPOCHREALTIME/./}
    run_row "$row" || status=$?
    t1=${EPOCHREALTIME/./}
    if ((status != 0)); then
      echo "bench-json: $point: $row ended with status $status:" >&2
      cat "$work/errors" >&2 2>/dev/null || true
      return 1
    fi
    program_us+=($((10#$t1 - 10#$t0)))
    rss_kib+=("$(tail -n 1 "$work/rss")")
    problem=$(check_run "$row" $((i == 0)))
    if [[ -n "$problem" ]]; then
      echo "bench-json: $point: $row, run $((i + 1)): $problem" >&2
      return 1
    fi
  done
  echo "$(printf '%s\n' "${program_us[@]}" | median) $(printf '%s\n' "${rss_kib[@]}" | median)"
}

echo "bench-json: brimlo export and import, whole runs pinned to processor #$one_cpu; the median of $runs runs"
printf '%9s %9s %9s  %-24s %10s %13s %14s\n' items monsters "save MiB" row ms "max RSS MiB" "ms/1k records"
failed=0
for point in $points; do
  IFS=: read -r mib items monsters <<<"$point"
  games="$work/game-$items"
  "$build/make_bench_game" "$games" "$mib" "$items" "$monsters" >/dev/null
  rm -rf "$games/dense" "$games/dense-repaired.DAT"
  game="$games/random"
  slot="$game/SAVE0"
  save="$slot/SAVETREE.DAT"
  original="$work/original.DAT"
  repaired="$games/random-repaired.DAT"
  cp "$save" "$original"
  # The documents of the repaired save, exported from a game of its own.
  mkdir -p "$work/repaired/SAVE0"
  cp "$slot/SAVENAME.TXT" "$work/repaired/SAVE0/"
  cp "$repaired" "$work/repaired/SAVE0/SAVETREE.DAT"
  "$brimlo" export --slot 1 "$work/repaired" >"$work/changed.json"
  "$brimlo" export --slot 1 --compact "$work/repaired" >"$work/changed-compact.json"
  rm -rf "$work/repaired"
  cat "$save" >/dev/null
  records=$((items + monsters))
  for row in "${rows[@]}"; do
    # The runs are timed in a subshell pinned to the one processor.
    if ! medians=$(taskset -pc "$one_cpu" "$BASHPID" >/dev/null && time_row "$row"); then
      failed=1
      break 2
    fi
    read -r us kib <<<"$medians"
    verdict=""
    if [[ $point == "$target_point" && $row != cp-sync ]]; then
      verdict=$(awk -v us="$us" -v t="$target_ms" 'BEGIN { print (us <= t * 1000) ? "within 1 s" : "over 1 s" }')
    fi
    if [[ $row == import-changed ]]; then
      verdict+="${verdict:+; }$(changed_summary | sed 's/^brimlo: \([0-9]* fields\).*/\1 changed/')"
    fi
    printf '%9s %9s %9s  %-24s %10.1f %13.1f %14.2f  %s\n' "$items" "$monsters" "$mib" "${row_title[$row]}" \
      "$(awk -v us="$us" 'BEGIN { print us / 1e3 }')" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" \
      "$(awk -v us="$us" -v n="$records" 'BEGIN { print us / n }')" "$verdict" | sed 's/ *$//'
  done
  rm -f "$slot/COPY.DAT" "$slot/SAVETREE.BAK"
  cp "$original" "$save"
  [[ "${KEEP:-0}" == 1 ]] || rm -rf "$games" "$work"/*.json "$original"
done
exit "$failed"
