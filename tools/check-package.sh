#!/usr/bin/env bash
# Builds the Debian package from a Release build, unpacks it into a
# temporary root and checks that it holds the program and its man page, and
# that the unpacked program runs.
#   tools/check-package.sh [BUILD-DIR]     (default: build-package/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-package"}
for tool in cmake cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-package: $tool is missing (install cmake and dpkg)" >&2
    exit 1
  fi
done

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target brimlo -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -f "$build"/brimlo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/brimlo_*.deb)
echo "check-package: built $package"

root=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"

status=0
if [ ! -x "$root/usr/bin/brimlo" ]; then
  echo "check-package: usr/bin/brimlo is missing from the package" >&2
  status=1
fi
if [ ! -f "$root/usr/share/man/man1/brimlo.1" ] && [ ! -f "$root/usr/share/man/man1/brimlo.1.gz" ]; then
  echo "check-package: usr/share/man/man1/brimlo.1 is missing from the package" >&2
  status=1
fi
[ "$status" = 0 ] || exit "$status"

version=$("$root/usr/bin/brimlo" --version)
case "$version" in
  "brimlo "[0-9]*) echo "check-package: the unpacked program says: $version" ;;
  *)
    echo "check-package: the unpacked program's --version printed: $version" >&2
    exit 1
    ;;
esac
dpkg-deb -f "$package" Package Version Architecture Maintainer
echo "check-package: the package holds usr/bin/brimlo and its man page"
