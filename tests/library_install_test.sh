#!/usr/bin/env bash
# chunkmovie.h from a scratch prefix, as a program outside the tree uses it:
# `cmake --install` puts the header, chunkmovie.pc and the CMake package
# there; the outside program builds with nothing but `pkg-config --cflags
# chunkmovie`, and again as a CMake project with find_package(chunkmovie).
# It reads deltapress's numbered PMV files of a movie back into the movie's
# frames (the levels, 0 to 15) and draws the screens chunkplay shows for it.
# Usage: tests/library_install_test.sh <build folder> <source folder>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
outside=$source/tests/outside_program
failed=0

export PKG_CONFIG_PATH=$prefix/share/pkgconfig
cflags=$(pkg-config --cflags chunkmovie)
cc -std=c99 -Wall -Wextra -pedantic -Werror $cflags "$outside/unpack_and_render.c" -o "$work/by_pkg_config"
cmake -S "$outside" -B "$work/by_cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/by_cmake" >/dev/null

# 40 frames of 19 x 8 chunks: a block drifting over a still background, with
# bytes above 15 that count by their low four bits.
python3 - "$work/movie.cmv" <<'PY'
import sys
width, height, frames = 19, 8, 40
out = bytearray(b"ChunkMovie" + bytes([frames, 0, width, height]))
for f in range(frames):
    for y in range(height):
        for x in range(width):
            moving = (x + f) % width < 5 and y < 5
            out.append((x * 7 + y * 3 + f * 16) % 256 if moving else (x * y) % 256)
open(sys.argv[1], "wb").write(out)
PY
(cd "$work" && "$bin/deltapress" movie.cmv packed.pmv 7 0 >/dev/null)  # packed01 (7), packed02 (33)
pmvs=("$work"/packed01.pmv "$work"/packed02.pmv)
"$bin/viewer_screens" "$work/movie.cmv" "$work/viewer.screens"
python3 - "$work/movie.cmv" "$work/levels" <<'PY'
import sys
movie = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(bytes(b & 15 for b in movie[14:]))
PY
for program in by_pkg_config by_cmake/unpack_and_render; do
  "$work/$program" 19 8 "$work/frames" "$work/screens" "${pmvs[@]}"
  cmp -s "$work/frames" "$work/levels" || { echo "$program: the frames are not the movie's levels"; failed=1; }
  cmp -s "$work/screens" "$work/viewer.screens" || { echo "$program: the screens are not the viewer's"; failed=1; }
done
exit $failed
