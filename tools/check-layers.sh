#!/usr/bin/env bash
# Fails when an #include in src/ points the wrong way between the program's
# layers, or when the includes form a cycle.
#
#   base/        runtime errors, signal deferral        uses nothing
#   savefile/    byte channel, scans, records            uses base/
#   console/     screen, terminal, keys, screen kit      uses base/
#   platform/    the system's own calls behind the       uses base/, savefile/,
#                interfaces of savefile/ and console/    console/ (only its own
#                (posix/ or windows/, one built)         system's folder)
#   character/ items/ monsters/ enchantments/ pictures/  the screens:
#                use base/, savefile/, console/, and another screen folder
#                only where one screen opens another (listed below)
#   shell/       start-up and the main menu              uses any of the above
#   main.cpp     the program                             uses any of the above
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top/src"

screens="character items monsters enchantments pictures"
# The screen folders that open a screen of another: the monster browser runs
# the character screens, the item screen the enchantment editor and the
# picture picker.
screen_calls="monsters:character items:enchantments items:pictures"

allowed() {  # from-folder to-folder
  local from=$1 to=$2
  [ "$from" = "$to" ] && return 0
  case "$from" in
    base) return 1 ;;
    savefile | console) [ "$to" = base ] ;;
    platform) case "$to" in base | savefile | console) return 0 ;; esac; return 1 ;;
    shell | main.cpp) [ "$to" != shell ] || return 0; [ "$to" != main.cpp ] ;;
    *)
      case " $screens " in *" $from "*) ;; *) return 1 ;; esac
      case "$to" in base | savefile | console) return 0 ;; esac
      case " $screen_calls " in *" $from:$to "*) return 0 ;; esac
      return 1
      ;;
  esac
}

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=${file%%/*}
  while IFS= read -r target; do
    [ -n "$target" ] || continue
    to=${target%%/*}
    if [ ! -e "$target" ]; then
      echo "check-layers: $file includes \"$target\", which is not a file under src/" >&2
      status=1
      continue
    fi
    echo "$file $target" >>"$edges"
    if ! allowed "$from" "$to"; then
      echo "check-layers: $file includes \"$target\": $from/ may not use $to/" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)

# A header pair that includes itself through others: tsort names the loop.
if ! tsort "$edges" >/dev/null 2>"$edges.err"; then
  echo "check-layers: the includes form a cycle:" >&2
  cat "$edges.err" >&2
  status=1
fi
rm -f "$edges.err"
[ "$status" = 0 ] && echo "check-layers: every include points down the layers, no cycle"
exit "$status"
