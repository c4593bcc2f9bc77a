#!/usr/bin/env bash
# compare-runs.sh PROGRAM-A PROGRAM-B GAME-DIR...: runs one key script
# through every editor with two builds of brimlo, each on its own copy of
# each game directory, and compares what they leave, byte for byte.
#
# The keys, given from a pipe as tools/bench-e2e.sh gives them, open slot 1
# and make edits on each of the main menu's character screens (player info,
# attributes, important skills, skill values, skill use counters,
# advantages, save game variables), on the second monster (its name, an
# attribute, its gold) and on the second item (its name, type, quality,
# material, color, weight, value, Id Byte and first enchantment, then "S"
# repair every item, "R" identify every item, and a new name), then leave
# the main menu with "0".
#
# For each game directory prints one line for each of SAVE0/SAVETREE.DAT,
# SAVE0/SAVETREE.BAK, the screens (standard output and error, to a file)
# and the exit status: "same", or "differs" with what cmp says. Before the
# comparison, checks with PROGRAM-A that each editor's keys alone change
# the save (run with --no-backup) and that the whole script does. Exits 1 when anything differs
# or an edit changes nothing, 2 on a usage error.
#
# Game directories with large saves: build/make_bench_game DIR MIB ITEMS
# MONSTERS writes DIR/random and DIR/dense (TMPDIR needs room for about 6
# times a save).
set -euo pipefail

if (($# < 3)); then
  echo "usage: compare-runs.sh PROGRAM-A PROGRAM-B GAME-DIR..." >&2
  exit 2
fi
program_a=$1
program_b=$2
shift 2

# The keys of a line as written below: "|" is Enter, "<N>" N Backspaces
# (enough to take back any value the field shows).
keys_of() {
  local line=$1 keys=""
  while [[ $line =~ ^([^\<]*)\<([0-9]+)\>(.*)$ ]]; do
    keys+=${BASH_REMATCH[1]}$(printf "%${BASH_REMATCH[2]}s" "" | tr ' ' '\b')
    line=${BASH_REMATCH[3]}
  done
  keys+=$line
  printf '%s' "${keys//|/$'\r'}"
}

# Each editor's keys, from the main menu back to it.
editors=(player attributes skills values counters advantages variables monsters items)
declare -A keys=(
  [player]='1|1|<20>Moon Venn|2|<14>Battlemage|A|<7>-42|0|'
  [attributes]='2|1|<6>-7|8|<6>88|0|'
  [skills]='3|1|d|C|Y|0|'
  [values]='4|E|<6>99|N|<6>7|0|'
  [counters]='5|F|<6>1234|0|'
  [advantages]='6|9|1|3|0|0|'
  [variables]='7|1|<7>12|8|<11>-123456|0|'
  [monsters]='8|N|1|1|<20>Moon Rat|0|2|2|<6>5|0|7|8|<11>77|0|0|'
  [items]='9|N|2|<2>3|<3>9|4|<8>200|7|9|9|1|<3>16|A|<7>-12|C|<12>123456|6|<3>33|D|<3>3|<4>97|S|R|1|<32>Moon Blade|0|'
)
script='1|'
for editor in "${editors[@]}"; do script+=${keys[$editor]}; done
script+='0|'

work=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-compare-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run NAME PROGRAM GAME LINE [OPTIONS...]: the program on a fresh copy of the
# game in $work/NAME, the line's keys piped in, its screens and exit status
# in $work/NAME.screens and $work/NAME.status.
run() {
  local name=$1 program=$2 game=$3 line=$4 status=0
  shift 4
  rm -rf "${work:?}/$name"
  cp -r "$game" "$work/$name"
  keys_of "$line" | "$program" "$@" "$work/$name" >"$work/$name.screens" 2>&1 || status=${PIPESTATUS[1]}
  echo "$status" >"$work/$name.status"
}

failed=0
for game in "$@"; do
  original="$game/SAVE0/SAVETREE.DAT"
  for editor in "${editors[@]}"; do
    run edit "$program_a" "$game" "1|${keys[$editor]}0|" --no-backup
    if cmp -s "$original" "$work/edit/SAVE0/SAVETREE.DAT"; then
      echo "$game: the $editor editor's keys change nothing"
      failed=1
    fi
  done
  rm -rf "$work/edit"
  run a "$program_a" "$game" "$script"
  run b "$program_b" "$game" "$script"
  if cmp -s "$original" "$work/a/SAVE0/SAVETREE.DAT"; then
    echo "$game: the keys change nothing"
    failed=1
  fi
  for file in a/SAVE0/SAVETREE.DAT a/SAVE0/SAVETREE.BAK a.screens; do
    if result=$(cd "$work" && cmp "$file" "b${file#a}" 2>&1); then
      echo "$game ${file#a?}: same"
    else
      echo "$game ${file#a?}: differs: $result"
      failed=1
    fi
  done
  status_a=$(<"$work/a.status")
  status_b=$(<"$work/b.status")
  if [[ $status_a == "$status_b" ]]; then
    echo "$game status: same ($status_a)"
  else
    echo "$game status: differs: $status_a and $status_b"
    failed=1
  fi
done
exit "$failed"
