#!/usr/bin/env bash
# Installs what building and testing brimlo needs, where it is missing.
# Debian and Ubuntu (apt-get) are handled; elsewhere it says what to install.
#   tools/install-deps.sh --build    the program only: a C++ compiler, CMake, make and
#                                    nlohmann/json (nlohmann-json3-dev, header only; every mode)
#   tools/install-deps.sh            also GoogleTest and Google Benchmark
#   tools/install-deps.sh --e2e      also tmux and jq, for the end-to-end tests
#   tools/install-deps.sh --fuzz     the program's build tools, clang and its libFuzzer (tools/fuzz.sh)
#   tools/install-deps.sh --package  the program's build tools and what tools/check-package.sh
#                                    uses: dpkg-dev (dpkg-shlibdeps), binutils, file, gzip, lintian
#   tools/install-deps.sh --windows  the Windows cross-build and its tests (tools/build-windows.sh,
#                                    tools/test.sh --windows): CMake, make, MinGW-w64's g++ with
#                                    POSIX threads and its binutils, Wine (64-bit) and GoogleTest's
#                                    sources (/usr/src/googletest), built for Windows with the tests;
#                                    no zip program: CPack writes the zip itself
#   tools/install-deps.sh --arm64    the 64-bit ARM Linux cross-build, its package and its tests
#                                    (tools/build-arm64.sh, tools/test.sh --arm64): CMake, make,
#                                    Debian's aarch64-linux-gnu g++ with the target's C library,
#                                    qemu-user, GoogleTest's sources, and the package tools of
#                                    --package (dpkg-shlibdeps reads the target's libraries' shlibs
#                                    files, which their cross packages ship)
#   tools/install-deps.sh --big-endian  the unit tests cross-built for big-endian s390x Linux
#                                    (tools/test.sh --big-endian): CMake, make, Debian's
#                                    s390x g++ and its libc, qemu's user mode (qemu-s390x) and
#                                    GoogleTest's sources (/usr/src/googletest)
# When CXX names clang++ (or clang++-N), as for CXX=clang++ tools/test.sh, that
# clang is installed too, and with the tests (no option, or --e2e) its
# sanitizer runtime, for tools/test.sh --sanitize.
set -euo pipefail

mode=tests
case "${1:-}" in
  "") ;;
  --build) mode=build ;;
  --e2e) mode=e2e ;;
  --fuzz) mode=fuzz ;;
  --package) mode=package ;;
  --windows) mode=windows ;;
  --arm64) mode=arm64 ;;
  --big-endian) mode=big-endian ;;
  *)
    echo "usage: tools/install-deps.sh [--build | --e2e | --fuzz | --package | --windows | --arm64 | --big-endian]" >&2
    exit 2
    ;;
esac

missing=()
# The cross-builds need no compiler for this machine: their toolchain
# files name their own.
case "$mode" in windows | arm64 | big-endian) ;; *) command -v c++ >/dev/null 2>&1 || missing+=(g++) ;; esac
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
# nlohmann/json, header only: every build of the program compiles it in,
# the Windows one too (CMakeLists.txt links its directory into the build).
[ -e /usr/include/nlohmann/json.hpp ] || [ -e /usr/local/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
# The clang that CXX names: clang++ comes with the package clang, clang++-N with clang-N.
cxx=${CXX:-}
cxx=${cxx%% *}
clang_package=
if [ "$mode" != windows ] && [ "$mode" != arm64 ] && [ "$mode" != big-endian ]; then
  case "${cxx##*/}" in
    clang++) clang_package=clang ;;
    clang++-[0-9]*) clang_package=clang-${cxx##*clang++-} ;;
  esac
fi
if [ -n "$clang_package" ] && ! command -v "$cxx" >/dev/null 2>&1; then
  missing+=("$clang_package")
fi
if [ "$mode" = tests ] || [ "$mode" = e2e ]; then
  [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/local/include/gtest/gtest.h ] || missing+=(libgtest-dev libgmock-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || [ -e /usr/local/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
fi
if [ "$mode" = e2e ]; then
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
  # The scripting tests edit exported saves with jq, as the README shows.
  command -v jq >/dev/null 2>&1 || missing+=(jq)
fi
if [ "$mode" = package ] || [ "$mode" = arm64 ]; then
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
  command -v readelf >/dev/null 2>&1 || missing+=(binutils)
  command -v file >/dev/null 2>&1 || missing+=(file)
  command -v gzip >/dev/null 2>&1 || missing+=(gzip)
  command -v lintian >/dev/null 2>&1 || missing+=(lintian)
fi
if [ "$mode" = windows ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64-posix)
  # objdump (tools/build-windows.sh's check of the DLLs) and windres (the manifest).
  { command -v x86_64-w64-mingw32-objdump && command -v x86_64-w64-mingw32-windres; } >/dev/null 2>&1 ||
    missing+=(binutils-mingw-w64-x86-64)
  { command -v wine && command -v wineserver; } >/dev/null 2>&1 || missing+=(wine)
  # Debian and Ubuntu ship Wine's 64-bit loader in a package of its own,
  # which the package wine may leave out for the 32-bit one.
  command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
  # No package has GoogleTest built for Windows: the test build compiles its sources.
  [ -e /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
fi
if [ "$mode" = arm64 ]; then
  # g++-aarch64-linux-gnu brings the target's C library (libc6-dev-arm64-cross),
  # and with it the shlibs files that dpkg-shlibdeps reads.
  command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-aarch64-linux-gnu)
  command -v aarch64-linux-gnu-strip >/dev/null 2>&1 || missing+=(binutils-aarch64-linux-gnu)
  command -v qemu-aarch64 >/dev/null 2>&1 || command -v qemu-aarch64-static >/dev/null 2>&1 || missing+=(qemu-user)
  # No package has GoogleTest built for arm64 on this machine: the test build compiles its sources.
  [ -e /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
fi
if [ "$mode" = big-endian ]; then
  # The compiler brings the s390x libc (libc6-dev-s390x-cross) with it.
  { command -v s390x-linux-gnu-g++ && command -v s390x-linux-gnu-gcc; } >/dev/null 2>&1 ||
    missing+=(g++-s390x-linux-gnu)
  command -v qemu-s390x >/dev/null 2>&1 || command -v qemu-s390x-static >/dev/null 2>&1 || missing+=(qemu-user)
  # No package has GoogleTest built for s390x: the test build compiles its sources.
  [ -e /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
fi
# clang with libFuzzer and the sanitizers: a fuzz target that links says so.
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d) || return 1
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
  local linked=$?
  rm -rf "$probe"
  return $linked
}
fuzz_missing=no
if [ "$mode" = fuzz ] && ! fuzzer_links; then
  fuzz_missing=yes
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
fi
# That clang's address and undefined-behaviour sanitizers: a program built
# with them links.
sanitizers_link() {
  command -v "$cxx" >/dev/null 2>&1 || return 1
  local probe linked=0
  probe=$(mktemp -d) || return 1
  printf '%s\n' 'int main() { return 0; }' >"$probe/probe.cpp"
  "$cxx" -fsanitize=address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || linked=$?
  rm -rf "$probe"
  return $linked
}
sanitizers_missing=no
if [ -n "$clang_package" ] && { [ "$mode" = tests ] || [ "$mode" = e2e ]; } && ! sanitizers_link; then
  sanitizers_missing=yes
fi
[ ${#missing[@]} -eq 0 ] && [ "$fuzz_missing" = no ] && [ "$sanitizers_missing" = no ] && exit 0

# First find out whether they may be installed here, then say so.
# What the messages name: the libFuzzer runtime's package is picked below.
wanted=("${missing[@]}")
[ "$fuzz_missing" = yes ] && wanted+=("clang's libFuzzer runtime (libclang-rt-dev)")
[ "$sanitizers_missing" = yes ] &&
  wanted+=("${clang_package}'s sanitizer runtime (${clang_package/clang/libclang-rt}-dev)")
if ! command -v apt-get >/dev/null 2>&1; then
  echo "brimlo: these packages are missing and cannot be installed here (no apt-get): ${wanted[*]}" >&2
  echo "brimlo: please install them with your system's package manager" >&2
  exit 1
fi
if [ "$(id -u)" = 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "brimlo: these packages are missing and this user may not install them: ${wanted[*]}" >&2
  echo "brimlo: ask an administrator to run: apt-get install ${wanted[*]}" >&2
  exit 1
fi
echo "brimlo: installing missing packages: ${wanted[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >&2
if [ "$fuzz_missing" = yes ]; then
  # The runtime's package is named after the clang version on some releases.
  runtime=
  for candidate in libclang-rt-dev libclang-rt-14-dev; do
    if apt-cache show "$candidate" >/dev/null 2>&1; then
      runtime=$candidate
      break
    fi
  done
  if [ -z "$runtime" ]; then
    echo "brimlo: no package with clang's libFuzzer runtime here (libclang-rt-dev, libclang-rt-14-dev)" >&2
    exit 1
  fi
  missing+=("$runtime")
fi
if [ "$sanitizers_missing" = yes ]; then
  # libclang-rt-dev (libclang-rt-N-dev for clang-N); where no such package
  # is, the runtime comes with clang itself, and the check below tells.
  runtime=${clang_package/clang/libclang-rt}-dev
  if apt-cache show "$runtime" >/dev/null 2>&1; then
    case " ${missing[*]} " in *" $runtime "*) ;; *) missing+=("$runtime") ;; esac
  fi
fi
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
if [ "$fuzz_missing" = yes ] && ! fuzzer_links; then
  echo "brimlo: clang still cannot link a fuzz target after installing ${missing[*]}" >&2
  exit 1
fi
if [ "$sanitizers_missing" = yes ] && ! sanitizers_link; then
  echo "brimlo: $cxx still cannot link a program with the sanitizers after installing ${missing[*]}" >&2
  exit 1
fi
