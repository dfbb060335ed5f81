#!/usr/bin/env bash
# chunkmovie.h compiles without a warning as C99 under gcc and clang, as C++,
# and for WebAssembly with no C library at all (clang --target=wasm32
# -nostdlib), there linked with nothing left undefined. A compiler that is
# not installed is named and passed over.
# Usage: tests/c_header_test.sh <include folder>
set -euo pipefail
include=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#define CHUNKMOVIE_IMPLEMENTATION\n#include <chunkmovie.h>\n#include <chunkmovie.h>\n' >"$work/both.c"
cp "$work/both.c" "$work/both.cpp"
failed=0
compile() {
  local compiler=$1
  shift
  command -v "$compiler" >/dev/null || { echo "not installed, passed over: $compiler"; return 0; }
  "$compiler" "$@" -Wall -Wextra -pedantic -Werror -O2 -I"$include" -c -o "$work/out.o" || {
    echo "fails: $compiler $*"
    failed=1
  }
}
for cc in gcc clang; do compile "$cc" -std=c99 "$work/both.c"; done
for cxx in g++ clang++; do compile "$cxx" -std=c++11 "$work/both.cpp"; done
if command -v clang >/dev/null && command -v wasm-ld >/dev/null; then
  compile clang --target=wasm32 -nostdlib -std=c99 "$work/both.c"
  wasm-ld --no-entry --export-dynamic --export=cm_pmv_decode --export=cm_render "$work/out.o" -o "$work/out.wasm" || {
    echo "the WebAssembly module does not link on its own"
    failed=1
  }
else
  echo "clang or wasm-ld not installed: the WebAssembly build is passed over"
fi
exit $failed
