#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang in build-fuzz/
# and runs each for a while on a scratch copy of its seed corpus
# (fuzz/corpus/NAME/ for NAME_fuzz), so the committed corpus stays as it is,
# with its dictionary of tokens when there is one (fuzz/NAME.dict).
# Prints each target's executions; exits non-zero when a target crashes
# (the input that did it is kept in build-fuzz/crashes/NAME/; replay it with
# build-fuzz/fuzz/NAME_fuzz FILE).
#   tools/fuzz.sh [seconds-per-target]     default 20
# BRIMLO_JOBS caps the build's parallel jobs (default: one per processor);
# BRIMLO_WERROR=ON makes a compiler warning an error, as in CI.
# Where clang's libFuzzer is missing and cannot be installed, it says
# "fuzzing skipped" and exits 0.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
case "$seconds" in
  '' | *[!0-9]* | 0)
    echo "usage: tools/fuzz.sh [seconds-per-target]" >&2
    exit 2
    ;;
esac

if ! "$top/tools/install-deps.sh" --fuzz; then
  echo "brimlo: clang with libFuzzer is not available here: fuzzing skipped"
  exit 0
fi

build="$top/build-fuzz"
jobs=${BRIMLO_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBRIMLO_FUZZ=ON -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF -DBRIMLO_SANITIZE=OFF \
  -DBRIMLO_WERROR="${BRIMLO_WERROR:-OFF}"
cmake --build "$build" -j "$jobs" --target brimlo_fuzz

targets=()
for source in "$top"/fuzz/*_fuzz.cpp; do
  [ -e "$source" ] || continue
  targets+=("$(basename "$source" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "brimlo: no fuzz targets in fuzz/" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  scratch="$build/corpus/$name"
  crashes="$build/crashes/$name"
  rm -rf "$scratch"
  mkdir -p "$scratch" "$crashes"
  if [ -d "$top/fuzz/corpus/$name" ]; then
    cp -R "$top/fuzz/corpus/$name/." "$scratch/"
  fi
  log="$build/$target.log"
  dictionary=()
  [ -f "$top/fuzz/$name.dict" ] && dictionary=(-dict="$top/fuzz/$name.dict")
  echo "== $target: ${seconds} s"
  status=0
  (cd "$build/fuzz" && "./$target" -max_total_time="$seconds" -print_final_stats=1 "${dictionary[@]}" \
    -artifact_prefix="$crashes/" "$scratch") >"$log" 2>&1 || status=$?
  grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "brimlo: $target failed (exit $status); its log is $log, the input in $crashes/:" >&2
    grep -E 'ERROR|SUMMARY|deadly signal|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "brimlo: fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
echo "brimlo: ${#targets[@]} fuzz targets ran ${seconds} s each with no crash"
