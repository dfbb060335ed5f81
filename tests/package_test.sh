#!/usr/bin/env bash
# `cpack -G DEB` of a build: the package holds the installed tree under /usr,
# depends on what the programs link (the C and C++ run-time libraries) and
# only recommends SDL2, which the window backend loads when a window opens.
# Exits 77 (skipped) without dpkg-dev and file, which cpack needs for that.
# Usage: tests/package_test.sh <build folder>
set -euo pipefail
build=$1
for program in dpkg-deb dpkg-shlibdeps file; do
  command -v "$program" >/dev/null || { echo "$program is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
failed=0
grep -q "libc6" <<<"$depends" || { echo "Depends lacks the C library"; failed=1; }
grep -q "libstdc++6" <<<"$depends" || { echo "Depends lacks the C++ library"; failed=1; }
grep -qi "sdl" <<<"$depends" && { echo "SDL2 must not be required"; failed=1; }
grep -q "libsdl2" <<<"$recommends" || { echo "SDL2 is not recommended"; failed=1; }
dpkg-deb -x "$deb" "$work/root"
source "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$work/root/usr/bin" "$work/root/usr/share/man/man1" || failed=1
exit $failed
