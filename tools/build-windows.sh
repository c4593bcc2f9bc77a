#!/usr/bin/env bash
# Cross-builds the 64-bit Windows program with MinGW-w64, a Release build in
# build-windows/, and packs it: build-windows/brimlo.exe and
# build-windows/brimlo-<version>-win64.zip, which holds brimlo.exe, README.txt
# and LICENSE at its top. Fails when the program needs a DLL that Windows
# does not come with, or the zip holds anything else. On Debian and Ubuntu
# it installs what is missing first (tools/install-deps.sh --windows).
#   tools/build-windows.sh
# Environment:
#   BRIMLO_WERROR=ON   makes every compiler warning an error, as CI does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"

"$top/tools/install-deps.sh" --windows

# A directory configured for this machine cannot be turned into a cross-build.
configured=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -f "$build/CMakeCache.txt" ] && [ "$configured" != "$toolchain" ]; then
  echo "tools/build-windows.sh: $build is not configured with $toolchain: remove it" >&2
  exit 1
fi
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF -DBRIMLO_WERROR="${BRIMLO_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/brimlo-*-win64.zip
(cd "$build" && cpack -G ZIP)

status=0
fail() {
  echo "tools/build-windows.sh: $*" >&2
  status=1
}

# The DLLs the program loads: only Windows' own (the C runtime, msvcrt or
# the UCRT, included); the C++ runtime and the threads are linked in.
program="$build/brimlo.exe"
dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || fail "objdump finds no DLL that brimlo.exe loads"
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | shell32.dll | advapi32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) fail "brimlo.exe needs $dll, which Windows does not come with" ;;
  esac
done

zips=("$build"/brimlo-*-win64.zip)
zip=${zips[0]}
if [ ! -f "$zip" ]; then
  fail "cpack made no brimlo-<version>-win64.zip"
else
  listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
  [ "$listing" = "LICENSE README.txt brimlo.exe " ] ||
    fail "$(basename "$zip") holds $listing, not brimlo.exe, README.txt and LICENSE at its top"
fi
# Notepad wants CR LF: every line of the read-me ends so.
if LC_ALL=C grep -q $'[^\r]$\|^$' "$top/packaging/windows/README.txt"; then
  fail "packaging/windows/README.txt has lines that do not end in CR LF"
fi

[ "$status" = 0 ] || exit 1
echo "tools/build-windows.sh: built $program and $zip (DLLs: $(echo $dlls))"
