#!/usr/bin/env bash
# Builds the Debian package from a Release build with the hardening flags,
# unpacks it into a temporary root and checks that it holds the stripped,
# hardened program, its gzipped man page, the licence, the copyright file and
# the changelog, that the unpacked program runs, and that lintian finds no
# error and no warning in it (lintian is skipped, saying so, where it is not
# installed; tools/install-deps.sh --package installs it). It says what it is
# doing at each stage; the configure, build and cpack output is shown only
# when one of them fails.
#   tools/check-package.sh [BUILD-DIR]     (default: build-package/)
#   tools/check-package.sh --arm64         the 64-bit ARM package that tools/build-arm64.sh
#                                          makes in build-arm64/, its program run under qemu-user
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arm64=no
if [ "${1:-}" = --arm64 ]; then
  arm64=yes
  build="$top/build-arm64"
else
  build=${1:-"$top/build-package"}
fi
for tool in cmake cpack dpkg-deb gzip readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-package: $tool is missing (install cmake, dpkg, gzip and binutils, or run tools/install-deps.sh --package)" >&2
    exit 1
  fi
done

say() { echo "check-package: $*"; }

# Runs a step quietly; shows what it said when it fails.
log=$(mktemp "${TMPDIR:-/tmp}/brimlo-package-build.XXXXXX")
trap 'rm -f "$log"' EXIT
quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "check-package: failed: $*" >&2
    exit 1
  fi
}

if [ "$arm64" = yes ]; then
  say "cross-building the arm64 program and its Debian package in $build (tools/build-arm64.sh)"
  quietly "$top/tools/build-arm64.sh"
else
  say "configuring a Release build with the hardening flags in $build"
  quietly cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIMLO_HARDEN=ON \
    -DBRIMLO_TESTS=OFF -DBRIMLO_BENCHMARKS=OFF
  say "building the program"
  quietly cmake --build "$build" --target brimlo -j "$(nproc 2>/dev/null || echo 2)"
  say "making the Debian package (cpack -G DEB)"
  rm -f "$build"/brimlo_*.deb
  (cd "$build" && quietly cpack -G DEB)
fi
package=$(ls "$build"/brimlo_*.deb)
say "built $package"

say "checking what the package holds"
root=$(mktemp -d "${TMPDIR:-/tmp}/brimlo-package.XXXXXX")
trap 'rm -f "$log"; rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"

status=0
fail() {
  echo "check-package: $*" >&2
  status=1
}

# FILE (shown as NAME) is what gzip -n -9 makes: a valid gzip stream whose
# header holds no file name and no time, so that every build makes the same
# bytes, compressed at the maximum level.
check_reproducible_gzip() {
  local file=$1 name=$2 header
  if ! gzip -t "$file" 2>/dev/null; then
    fail "$name is not a valid gzip file"
    return
  fi
  # Header bytes 3 to 8: the flags, the time (4 bytes), the extra flags.
  header=$(od -An -tx1 -j3 -N6 "$file" | tr -d ' \n')
  [ $((0x${header:0:2} & 0x08)) = 0 ] || fail "$name's gzip header holds a file name (made without gzip -n)"
  [ "${header:2:8}" = 00000000 ] || fail "$name's gzip header holds a time (made without gzip -n)"
  [ "${header:10:2}" = 02 ] || fail "$name is not compressed at the maximum level (made without gzip -9)"
}

version_field=$(dpkg-deb -f "$package" Version)
architecture_field=$(dpkg-deb -f "$package" Architecture)
maintainer_field=$(dpkg-deb -f "$package" Maintainer)
[ "$(basename "$package")" = "brimlo_${version_field}_${architecture_field}.deb" ] ||
  fail "the package is named $(basename "$package"), not brimlo_${version_field}_${architecture_field}.deb"
[ "$(dpkg-deb -f "$package" Section)" = utils ] || fail "the package's section is not utils"
if command -v dpkg-shlibdeps >/dev/null 2>&1; then
  grep -q 'libc6' <<<"$(dpkg-deb -f "$package" Depends)" || fail "the package does not depend on libc6 (dpkg-shlibdeps not run?)"
fi
if [ "$arm64" = yes ]; then
  [ "$architecture_field" = arm64 ] || fail "the package is for $architecture_field, not arm64"
  # An arm64 system knows its libraries' packages by their own names, not
  # by those of the cross packages this machine has them from.
  ! grep -qE ':arm64|-cross' <<<"$(dpkg-deb -f "$package" Depends)" ||
    fail "the package depends on cross packages: $(dpkg-deb -f "$package" Depends)"
fi

program=$root/usr/bin/brimlo
man=$root/usr/share/man/man1
doc=$root/usr/share/doc/brimlo
if [ ! -x "$program" ]; then
  fail "usr/bin/brimlo is missing from the package"
else
  # Stripped: no symbol table, no debug information, no compiler comments.
  unstripped=$(readelf -SW "$program" | grep -oE ' \.(symtab|debug_[a-z_]+|comment) ' | tr -d ' ' | sort -u | tr '\n' ' ' || true)
  [ -z "$unstripped" ] || fail "usr/bin/brimlo is not stripped: it has the sections $unstripped"
  # Hardened: a position-independent executable, relocations read-only and
  # bound at start-up, stack protector and fortified calls linked in.
  grep -qE 'Type:[[:space:]]+DYN' <<<"$(readelf -hW "$program")" ||
    fail "usr/bin/brimlo is not a position-independent executable"
  grep -q 'GNU_RELRO' <<<"$(readelf -lW "$program")" || fail "usr/bin/brimlo has no read-only relocations (relro)"
  grep -qE 'BIND_NOW|Flags:.* NOW' <<<"$(readelf -dW "$program")" ||
    fail "usr/bin/brimlo does not bind its symbols at start-up (now)"
  dynamic_symbols=$(readelf --dyn-syms -W "$program")
  grep -q '__stack_chk_fail' <<<"$dynamic_symbols" || fail "usr/bin/brimlo is built without the stack protector"
  fortified=$(grep -oE '__[a-z0-9_]+_chk\b' <<<"$dynamic_symbols" | grep -v '^__stack_chk_fail$' || true)
  [ -n "$fortified" ] || fail "usr/bin/brimlo calls no fortified function (built without _FORTIFY_SOURCE)"
fi

[ ! -e "$man/brimlo.1" ] || fail "usr/share/man/man1/brimlo.1 is in the package uncompressed"
if [ ! -f "$man/brimlo.1.gz" ]; then
  fail "usr/share/man/man1/brimlo.1.gz is missing from the package"
else
  check_reproducible_gzip "$man/brimlo.1.gz" usr/share/man/man1/brimlo.1.gz
  gzip -dc "$man/brimlo.1.gz" 2>/dev/null | cmp -s - "$top/man/brimlo.1" ||
    fail "usr/share/man/man1/brimlo.1.gz does not hold man/brimlo.1"
fi

cmp -s "$doc/LICENSE" "$top/LICENSE" || fail "usr/share/doc/brimlo/LICENSE is missing or is not LICENSE"
if [ ! -f "$doc/copyright" ]; then
  fail "usr/share/doc/brimlo/copyright is missing from the package"
else
  head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "usr/share/doc/brimlo/copyright is not in Debian's machine-readable format (no Format line first)"
  # The same holder and year as LICENSE, and the same licence.
  holder=$(sed -n 's/^Copyright (c) //p' "$top/LICENSE")
  grep -qx "Copyright: $holder" "$doc/copyright" ||
    fail "usr/share/doc/brimlo/copyright does not name \"$holder\" as LICENSE does"
  grep -qx 'License: Expat' "$doc/copyright" && grep -q 'Permission is hereby granted, free of charge' "$doc/copyright" ||
    fail "usr/share/doc/brimlo/copyright does not hold the MIT (Expat) licence"
fi
if [ ! -f "$doc/changelog.gz" ]; then
  fail "usr/share/doc/brimlo/changelog.gz is missing from the package"
else
  check_reproducible_gzip "$doc/changelog.gz" usr/share/doc/brimlo/changelog.gz
  changelog=$(gzip -dc "$doc/changelog.gz" 2>/dev/null || true)
  case "$(head -n 1 <<<"$changelog")" in
    "brimlo ($version_field) "*) ;;
    *) fail "usr/share/doc/brimlo/changelog.gz does not begin with an entry for brimlo $version_field" ;;
  esac
  grep -qF -- " -- $maintainer_field  " <<<"$changelog" ||
    fail "usr/share/doc/brimlo/changelog.gz is not signed by the package's maintainer, $maintainer_field"
fi
[ "$status" = 0 ] || exit "$status"

if [ "$arm64" = yes ]; then
  version=$(qemu-aarch64 -L /usr/aarch64-linux-gnu "$root/usr/bin/brimlo" --version)
else
  version=$("$root/usr/bin/brimlo" --version)
fi
case "$version" in
  "brimlo "[0-9]*) echo "check-package: the unpacked program says: $version" ;;
  *)
    echo "check-package: the unpacked program's --version printed: $version" >&2
    exit 1
    ;;
esac
dpkg-deb -f "$package" Package Version Architecture Section Maintainer Depends
echo "check-package: the package holds usr/bin/brimlo (stripped and hardened), its gzipped man page,"
echo "check-package: the licence, the copyright file and the changelog"

if ! command -v lintian >/dev/null 2>&1; then
  echo "check-package: lintian is not installed: the lintian check is skipped (tools/install-deps.sh --package installs it)"
  exit 0
fi
# Every tag, pedantic and experimental ones too, is printed; an error or a
# warning fails the check. A lintian without --fail-on exits 0 on warnings,
# so its tags are read instead.
say "running lintian -EvIL +pedantic on $(basename "$package")"
lintian_status=0
if lintian --help 2>&1 | grep -q -- '--fail-on'; then
  lintian_output=$(lintian -EvIL +pedantic --fail-on error,warning "$package" 2>&1) || lintian_status=$?
else
  lintian_output=$(lintian -EvIL +pedantic "$package" 2>&1) || lintian_status=$?
  # Status 1 is only "errors found"; the tags below decide.
  [ "$lintian_status" != 1 ] || lintian_status=0
  ! grep -qE '^[EW]: ' <<<"$lintian_output" || lintian_status=1
fi
printf '%s\n' "$lintian_output"
if [ "$lintian_status" != 0 ]; then
  echo "check-package: lintian found errors or warnings in $package (status $lintian_status)" >&2
  exit 1
fi
echo "check-package: lintian finds no error and no warning in $(basename "$package")"
