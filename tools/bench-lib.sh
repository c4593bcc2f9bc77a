# shellcheck shell=bash disable=SC2034
# What the benchmark scripts share (tools/bench-e2e.sh, tools/bench-json.sh),
# sourced by them, which use what it sets: the jobs of their build, the one
# processor of their pinned runs, a quiet build step, and the median of
# their runs.

jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 6)) && jobs=6
# The one processor of the pinned runs: the first the script may run on.
one_cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')

# Where a build step's output goes; the script removes it once built.
build_log=$(mktemp "${TMPDIR:-/tmp}/brimlo-bench-build.XXXXXX")
# Runs a build step quietly; shows what it said when it fails.
quietly() {
  if ! "$@" >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
  fi
}

# The median of the numbers on standard input, one a line.
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
