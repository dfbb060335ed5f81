#!/usr/bin/env bash
# `cpack -G DEB` of a build: the package holds the installed tree under /usr
# with its manual pages compressed by `gzip -9n` (no name, no time stamp),
# each the page of the source and readable by `man -l`, and a copyright file
# and a changelog of its version in usr/share/doc/chunkmovie/; it depends on
# what the programs link (the C and C++ run-time libraries), only
# recommends SDL2, which the window backend loads when a window opens,
# requires FFmpeg's libraries, which chunkmovie loads when it codes a picture,
# carries chunkmovie.h with its pkg-config and CMake files, describes
# itself in lines of at most 80 characters, states the MIT licence and
# passes lintian without an error.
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
if [ -x "$build/bin/chunkmovie" ]; then
  for library in libavcodec libavformat libswscale libswresample libavutil; do
    grep -q "$library[0-9]" <<<"$depends" || { echo "Depends lacks $library, which chunkmovie loads"; failed=1; }
  done
fi
grep -q "libsdl2" <<<"$recommends" || { echo "SDL2 is not recommended"; failed=1; }
long=$(dpkg-deb -f "$deb" Description | awk 'length > 80')
[ -z "$long" ] || { echo "description lines longer than 80 characters: $long"; failed=1; }
dpkg-deb -x "$deb" "$work/root"
source "$(dirname "$0")/installed_tree.sh"
man1=$work/root/usr/share/man/man1
check_installed_tree "$work/root/usr/bin" "$man1" .1.gz || failed=1
for page in "$man1"/*; do
  name=$(basename "$page")
  case $name in
    *.1.gz) ;;
    *) echo "not a compressed page: $name"; failed=1; continue ;;
  esac
  # The gzip header: no file name (flag 8) and a time stamp of 0.
  read -r _ _ _ flags mtime0 mtime1 mtime2 mtime3 < <(od -An -tu1 -N8 "$page")
  if [ $((flags & 8)) -ne 0 ] || [ $((mtime0 | mtime1 | mtime2 | mtime3)) -ne 0 ]; then
    echo "$name keeps a name or a time stamp: not compressed by gzip -n"
    failed=1
  fi
  gzip -dc "$page" | cmp -s - "$(dirname "$0")/../man/${name%.gz}" || { echo "$name is not the page of the source"; failed=1; }
done
if command -v man >/dev/null; then
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$man1/chunkplay.1.gz" 2>&1) || true
  grep -q "^NAME" <<<"$text" && grep -q "chunkplay - " <<<"$text" || {
    echo "man -l does not read chunkplay.1.gz: $text"
    failed=1
  }
else
  echo "man is not installed: the compressed pages are not read"
fi
for file in include/chunkmovie.h share/pkgconfig/chunkmovie.pc share/cmake/chunkmovie/chunkmovieConfig.cmake; do
  [ -f "$work/root/usr/$file" ] || { echo "the package lacks /usr/$file"; failed=1; }
done
doc=$work/root/usr/share/doc/chunkmovie
if ! head -n1 "$doc/copyright" 2>/dev/null | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"; then
  echo "no machine-readable copyright file: $doc/copyright"
  failed=1
fi
version=$(dpkg-deb -f "$deb" Version)
if ! gzip -dc "$doc/changelog.gz" 2>/dev/null | head -n1 | grep -q "^chunkmovie ($version) "; then
  echo "no changelog of version $version: $doc/changelog.gz"
  failed=1
fi
grep -qx "License: Expat" "$doc/copyright" || { echo "the copyright file does not give the MIT (Expat) licence"; failed=1; }
# Debian's own checker finds no error: the Maintainer a team address, the
# changelog signed by it, the copyright file in order.
if command -v lintian >/dev/null; then
  errors=$(lintian "$deb" 2>/dev/null | grep "^E:" || true)
  [ -z "$errors" ] || { echo "lintian: $errors"; failed=1; }
else
  echo "lintian is not installed: the package is not checked by it"
fi
exit $failed
