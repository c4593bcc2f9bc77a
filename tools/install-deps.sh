#!/usr/bin/env bash
# Installs what building and testing brimlo needs, where it is missing:
# a C++ compiler, CMake, GoogleTest, Google Benchmark and, for the
# end-to-end tests, tmux. Debian and Ubuntu (apt-get) are handled; elsewhere
# it says what to install.
#   tools/install-deps.sh          build and unit-test needs
#   tools/install-deps.sh --e2e    also tmux
set -euo pipefail

want_e2e=0
[ "${1:-}" = "--e2e" ] && want_e2e=1

missing=()
command -v c++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
[ -e /usr/include/gtest/gtest.h ] || [ -e /usr/local/include/gtest/gtest.h ] || missing+=(libgtest-dev libgmock-dev)
[ -e /usr/include/benchmark/benchmark.h ] || [ -e /usr/local/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
if [ "$want_e2e" = 1 ]; then
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "brimlo: installing missing packages: ${missing[*]}" >&2
if ! command -v apt-get >/dev/null 2>&1; then
  echo "brimlo: cannot install them here (no apt-get). Please install: ${missing[*]}" >&2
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
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >&2
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
