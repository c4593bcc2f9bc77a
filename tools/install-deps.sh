#!/usr/bin/env bash
# Installs what building and testing brimlo needs, where it is missing.
# Debian and Ubuntu (apt-get) are handled; elsewhere it says what to install.
#   tools/install-deps.sh --build    the program only: a C++ compiler, CMake and make
#   tools/install-deps.sh            also GoogleTest and Google Benchmark
#   tools/install-deps.sh --e2e      also tmux, for the end-to-end tests
#   tools/install-deps.sh --fuzz     the program's build tools, clang and its libFuzzer (tools/fuzz.sh)
set -euo pipefail

mode=tests
case "${1:-}" in
  "") ;;
  --build) mode=build ;;
  --e2e) mode=e2e ;;
  --fuzz) mode=fuzz ;;
  *)
    echo "usage: tools/install-deps.sh [--build | --e2e | --fuzz]" >&2
    exit 2
    ;;
esac

missing=()
command -v c++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ "$mode" != build ] && [ "$mode" != fuzz ]; then
  [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/local/include/gtest/gtest.h ] || missing+=(libgtest-dev libgmock-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || [ -e /usr/local/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
fi
if [ "$mode" = e2e ]; then
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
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
[ ${#missing[@]} -eq 0 ] && [ "$fuzz_missing" = no ] && exit 0

# First find out whether they may be installed here, then say so.
# What the messages name: the libFuzzer runtime's package is picked below.
wanted=("${missing[@]}")
[ "$fuzz_missing" = yes ] && wanted+=("clang's libFuzzer runtime (libclang-rt-dev)")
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
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
if [ "$fuzz_missing" = yes ] && ! fuzzer_links; then
  echo "brimlo: clang still cannot link a fuzz target after installing ${missing[*]}" >&2
  exit 1
fi
