#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit tests and the
# end-to-end tests of the real program in tmux. Exits non-zero on any failure.
#   tools/test.sh              the normal build, in build/
#   tools/test.sh --sanitize   with AddressSanitizer and UBSan, in build-sanitize/
#   tools/test.sh --windows    the unit tests cross-built for Windows with MinGW-w64 (CXX
#                              does not apply: the toolchain file names the compiler), in
#                              build-windows-tests/, run under Wine; then the end-to-end
#                              tests, built for this machine in build/, against the Windows
#                              program under Wine (the POSIX-only ones skip themselves)
#   tools/test.sh --arm64      the unit tests cross-built for 64-bit ARM Linux (CXX does not
#                              apply either), in build-arm64-tests/, run under qemu-user; then
#                              the end-to-end tests, built for this machine in build/, against
#                              the arm64 program under qemu-user (the few that the emulator
#                              cannot pass skip themselves)
#   tools/test.sh --big-endian the unit tests alone, cross-built for s390x Linux (big-endian,
#                              char unsigned; CXX does not apply) in build-big-endian-tests/,
#                              run under qemu-s390x
#   tools/test.sh --unsigned-char  the unit tests alone, built for this machine with
#                              -funsigned-char in build-unsigned-char/
# Environment:
#   CXX=clang++        builds with that compiler (installed when missing, with its
#                      sanitizer runtime) in a directory named after it, build-clang/
#                      or build-sanitize-clang/ (CXX=g++-13: build-gcc-13/); c++, g++
#                      or no CXX build in build/ and build-sanitize/ as above.
#   BRIMLO_WERROR=ON   makes every compiler warning an error, as CI does; it is on
#                      by default when CI=true, off otherwise.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

werror=${BRIMLO_WERROR:-}
if [ -z "$werror" ]; then
  if [ "${CI:-}" = true ]; then werror=ON; else werror=OFF; fi
fi
case "$werror" in
  ON | on | On | 1 | TRUE | true | YES | yes) werror=ON ;;
  OFF | off | Off | 0 | FALSE | false | NO | no) werror=OFF ;;
  *)
    echo "tools/test.sh: BRIMLO_WERROR is \"$werror\": ON or OFF" >&2
    exit 2
    ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)

# Configures BUILD as a cross-build with TOOLCHAIN and builds the unit tests there.
cross_build_unit_tests() {
  local build=$1 toolchain=$2 configured
  # A directory configured for this machine cannot be turned into a cross-build.
  configured=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  if [ -f "$build/CMakeCache.txt" ] && [ "$configured" != "$toolchain" ]; then
    echo "tools/test.sh: $build is not configured with $toolchain: remove it" >&2
    exit 1
  fi
  cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRIMLO_TESTS=ON -DBRIMLO_BENCHMARKS=OFF -DBRIMLO_WERROR="$werror"
  cmake --build "$build" -j "$jobs"
}

if [ "${1:-}" = "--windows" ]; then
  "$top/tools/install-deps.sh" --windows
  build="$top/build-windows-tests"
  toolchain="$top/cmake/mingw-w64-x86_64.cmake"
  cross_build_unit_tests "$build" "$toolchain"
  # Wine in a prefix of this run's own, made anew, with one wineserver kept
  # up for every test (each would otherwise start and stop its own) and
  # stopped at the end, whatever the tests did. Without Mono and Gecko,
  # which no test needs and which a machine without the internet cannot fetch.
  export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wineserver -p
  # Wineboot starts the prefix's services, which live until the wineserver
  # stops: with this script's output they would hold ctest's (or a CI log's)
  # pipe open, so they get a log of their own.
  echo "tools/test.sh: preparing the Wine prefix $WINEPREFIX" >&2
  if ! wineboot -i </dev/null >"$build/wineboot.log" 2>&1; then
    cat "$build/wineboot.log" >&2
    echo "tools/test.sh: wineboot could not prepare $WINEPREFIX" >&2
    exit 1
  fi
  # One program run to its end first: the prefix's services then run, and
  # no test starts while they come up.
  wine "$build/brimlo.exe" --version </dev/null >/dev/null 2>>"$build/wineboot.log"
  # Wine sometimes fails to start, or hangs, one of many programs started at
  # once (seen about once in four runs, right after its services come up):
  # a test that fails so is run again, up to twice, and still counts as
  # failed when it fails every time. At most 8 at once: more is no faster
  # under Wine, whose one server every test goes through.
  wine_jobs=$((jobs < 8 ? jobs : 8))
  (cd "$build" && ctest --output-on-failure --no-tests=error -j "$wine_jobs" --timeout 120 --repeat until-pass:3)

  # The end-to-end suite, built for this machine as the plain run builds it,
  # against the Windows program: a script starts it under Wine in this
  # run's prefix (the tests' panes have an environment of their own).
  "$top/tools/install-deps.sh" --e2e
  native="$top/build"
  cmake -S "$top" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLO_SANITIZE=OFF -DBRIMLO_TESTS=ON \
    -DBRIMLO_BENCHMARKS=ON -DBRIMLO_WERROR="$werror"
  cmake --build "$native" -j "$jobs" --target brimlo_e2e
  launcher="$build/brimlo-under-wine"
  printf '#!/bin/sh\n# The Windows program under Wine, for the end-to-end tests.\nWINEPREFIX=%s WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine %s "$@"\n' \
    "'$WINEPREFIX'" "'$build/brimlo.exe'" >"$launcher"
  holder="$build/hold-file-under-wine"
  printf '#!/bin/sh\n# A Windows program that holds a file open, for the end-to-end tests.\nWINEPREFIX=%s WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine %s "$@"\n' \
    "'$WINEPREFIX'" "'$build/hold_file.exe'" >"$holder"
  chmod 755 "$launcher" "$holder"
  # A wineserver of its own for the end-to-end suite: after the unit tests,
  # the one that ran them gave no new program in a terminal its keys (every
  # test that types into one failed, in every run, until it was restarted).
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
  wine "$build/brimlo.exe" --version </dev/null >/dev/null 2>>"$build/wineboot.log"
  cd "$native"
  BRIMLO_E2E_PROGRAM="$launcher" BRIMLO_E2E_WINDOWS=1 BRIMLO_E2E_FILE_HOLDER="$holder" \
    ctest -L e2e --output-on-failure --no-tests=error -j "$wine_jobs" --timeout 120 --repeat until-pass:3
  exit
fi

if [ "${1:-}" = "--arm64" ]; then
  "$top/tools/install-deps.sh" --arm64
  build="$top/build-arm64-tests"
  toolchain="$top/cmake/aarch64-linux-gnu.cmake"
  cross_build_unit_tests "$build" "$toolchain"
  # Each test is a process of its own under qemu-user (the toolchain file
  # makes it ctest's emulator), slower than on this machine's processor but
  # as parallel: the timeout leaves room for the tests that wait on purpose.
  (cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300)

  # The end-to-end suite, built for this machine as the plain run builds it,
  # against the arm64 program: a script starts it under qemu-user with the
  # target's libraries (the tests' panes have an environment of their own).
  "$top/tools/install-deps.sh" --e2e
  native="$top/build"
  cmake -S "$top" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLO_SANITIZE=OFF -DBRIMLO_TESTS=ON \
    -DBRIMLO_BENCHMARKS=ON -DBRIMLO_WERROR="$werror"
  cmake --build "$native" -j "$jobs" --target brimlo_e2e
  qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static)
  launcher="$build/brimlo-under-qemu"
  printf '#!/bin/sh\n# The arm64 program under qemu-user, for the end-to-end tests.\nexec %s -L /usr/aarch64-linux-gnu %s "$@"\n' \
    "'$qemu'" "'$build/brimlo'" >"$launcher"
  chmod 755 "$launcher"
  cd "$native"
  BRIMLO_E2E_PROGRAM="$launcher" BRIMLO_E2E_EMULATED=1 \
    ctest -L e2e --output-on-failure --no-tests=error -j "$jobs" --timeout 120
  exit
fi

# The unit tests on a big-endian machine: s390x Linux, cross-built, under
# qemu's user mode. A save's numbers are little-endian whatever the machine,
# and s390x's char is unsigned, so this run finds code (or a test) that
# takes either from the machine. No end-to-end tests: they drive the
# program through tmux on this machine.
if [ "${1:-}" = "--big-endian" ]; then
  "$top/tools/install-deps.sh" --big-endian
  build="$top/build-big-endian-tests"
  cross_build_unit_tests "$build" "$top/cmake/s390x-linux-gnu.cmake"
  cd "$build"
  ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300
  exit
fi

# The unit tests built for this machine with char unsigned, as it is on
# ARM and s390x Linux: a byte read through char must never be taken as
# negative. No end-to-end tests: the plain run has them.
if [ "${1:-}" = "--unsigned-char" ]; then
  "$top/tools/install-deps.sh"
  build="$top/build-unsigned-char"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-funsigned-char \
    -DBRIMLO_SANITIZE=OFF -DBRIMLO_TESTS=ON -DBRIMLO_BENCHMARKS=OFF -DBRIMLO_WERROR="$werror"
  cmake --build "$build" -j "$jobs" --target brimlo_tests
  cd "$build"
  ctest -L unit --output-on-failure --no-tests=error -j "$jobs" --timeout 300
  exit
fi

"$top/tools/install-deps.sh" --e2e

build="$top/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLO_SANITIZE=OFF -DBRIMLO_TESTS=ON -DBRIMLO_BENCHMARKS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-sanitize"
  options=(-DCMAKE_BUILD_TYPE=Debug -DBRIMLO_SANITIZE=ON -DBRIMLO_TESTS=ON -DBRIMLO_BENCHMARKS=OFF)
fi
options+=(-DBRIMLO_WERROR="$werror")

# Another compiler builds in a directory of its own, so that no build of
# one compiler is taken for another's. CMake takes CXX when it configures a
# directory anew; a directory configured with another compiler (by hand)
# is refused, not reused.
if [ -n "${CXX:-}" ]; then
  compiler=${CXX%% *}
  name=${compiler##*/}
  case "$name" in
    c++ | g++) ;;
    *)
      name=${name/clang++/clang}
      name=${name/g++/gcc}
      build="$build-$name"
      ;;
  esac
  if ! wanted=$(command -v "$compiler"); then
    echo "tools/test.sh: CXX is $CXX, but there is no $compiler" >&2
    exit 1
  fi
  configured=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  if [ -n "$configured" ] && [ "$(readlink -f "$configured")" != "$(readlink -f "$wanted")" ]; then
    echo "tools/test.sh: $build is configured with $configured, not CXX=$CXX:" \
      "remove it, or run with the CXX it was made with" >&2
    exit 1
  fi
fi
cmake -S "$top" -B "$build" "${options[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
# A build without tests must fail here, not pass with nothing run.
ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300
