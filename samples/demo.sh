#!/usr/bin/env bash
# The demo: the bundled pictures into a movie, the movie packed and split
# back into pictures, then played until a key is pressed.
# Usage: samples/demo.sh <build directory>
set -euo pipefail
build=$(cd "$1" && pwd)
samples=$(cd "$(dirname "$0")" && pwd)
out="$build/demo"
rm -rf "$out"
mkdir -p "$out/frames"

cd "$samples/ball"
"$build/bin/frameforge" ball.dat "$out/ball.cmv"
cd "$out"
"$build/bin/deltapress" ball.cmv
"$build/bin/framesplit" ball.cmv frames/BALL.PCX
echo "Made $out/ball.cmv, packed it into ball.pmv and split it into $(ls frames | wc -l) pictures in frames/."
echo "Playing the movie: press any key to stop."
"$build/bin/chunkplay" ball.cmv /D2 /B20
