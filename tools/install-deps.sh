#!/usr/bin/env bash
# Installs what building and testing brimlo needs, where it is missing.
# Debian and Ubuntu (apt-get) are handled; elsewhere it says what to install.
#   tools/install-deps.sh --build    the program only: a C++ compiler, CMake and make
#   tools/install-deps.sh            also GoogleTest and Google Benchmark
#   tools/install-deps.sh --e2e      also tmux, for the end-to-end tests
set -euo pipefail

mode=tests
case "${1:-}" in
  "") ;;
  --build) mode=build ;;
  --e2e) mode=e2e ;;
  *)
    echo "usage: tools/install-deps.sh [--build | --e2e]" >&2
    exit 2
    ;;
esac

missing=()
command -v c++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ "$mode" != build ]; then
  [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/local/include/gtest/gtest.h ] || missing+=(libgtest-dev libgmock-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || [ -e /usr/local/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
fi
if [ "$mode" = e2e ]; then
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

# First find out whether they may be installed here, then say so.
if ! command -v apt-get >/dev/null 2>&1; then
  echo "brimlo: these packages are missing and cannot be installed here (no apt-get): ${missing[*]}" >&2
  echo "brimlo: please install them with your system's package manager" >&2
  exit 1
fi
if [ "$(id -u)" = 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "brimlo: these packages are missing and this user may not install them: ${missing[*]}" >&2
  echo "brimlo: ask an administrator to run: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "brimlo: installing missing packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >&2
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
