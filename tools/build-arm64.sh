#!/usr/bin/env bash
# Cross-builds the 64-bit ARM Linux program with Debian's aarch64-linux-gnu
# g++, a Release build with the hardening flags in build-arm64/, and packs
# it: build-arm64/brimlo and build-arm64/brimlo_<version>_arm64.deb, the
# same package as this machine's (tools/check-package.sh --arm64 checks it).
# On Debian and Ubuntu it installs what is missing first
# (tools/install-deps.sh --arm64).
#   tools/build-arm64.sh
# Environment:
#   BRIMLO_WERROR=ON   makes every compiler warning an error, as CI does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-arm64"
toolchain="$top/cmake/aarch64-linux-gnu.cmake"
target_libraries=/usr/aarch64-linux-gnu/lib

"$top/tools/install-deps.sh" --arm64

# A directory configured for this machine cannot be turned into a cross-build.
configured=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -f "$build/CMakeCache.txt" ] && [ "$configured" != "$toolchain" ]; then
  echo "tools/build-arm64.sh: $build is not configured with $toolchain: remove it" >&2
  exit 1
fi
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_HARDEN=ON \
  -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF -DBRIMLO_WERROR="${BRIMLO_WERROR:-OFF}"
cmake --build "$build" --target brimlo -j "$(nproc 2>/dev/null || echo 2)"

# The package's Depends, as dpkg-shlibdeps makes them for this machine's
# package, from the shlibs files of the target's libraries. Those come with
# their cross packages, which name the libraries' packages for arm64 as
# libc6:arm64 and libgcc-s1-arm64-cross: on an arm64 system they are
# libc6 and libgcc-s1. CPack's own run of dpkg-shlibdeps would not find
# the libraries, so it is given the result instead.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-arm64-shlibdeps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/debian"
touch "$scratch/debian/control"
substvars=$(cd "$scratch" && dpkg-shlibdeps -O -l"$target_libraries" -e "$build/brimlo" 2>"$scratch/shlibdeps.log") || {
  cat "$scratch/shlibdeps.log" >&2
  echo "tools/build-arm64.sh: dpkg-shlibdeps could not tell what $build/brimlo depends on" >&2
  exit 1
}
depends=$(sed -n 's/^shlibs:Depends=//p' <<<"$substvars" | sed 's/:arm64//g; s/-arm64-cross//g')
case "$depends" in
  *libc6*) ;;
  *)
    echo "tools/build-arm64.sh: dpkg-shlibdeps names no libc6 for $build/brimlo: $substvars" >&2
    exit 1
    ;;
esac

rm -f "$build"/brimlo_*.deb
(cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF -D CPACK_DEBIAN_PACKAGE_DEPENDS="$depends")
packages=("$build"/brimlo_*_arm64.deb)
if [ ! -f "${packages[0]}" ]; then
  echo "tools/build-arm64.sh: cpack made no brimlo_<version>_arm64.deb in $build" >&2
  exit 1
fi
echo "tools/build-arm64.sh: built $build/brimlo and ${packages[0]} (Depends: $depends)"
