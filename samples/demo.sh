#!/usr/bin/env bash
# The demo: the bundled pictures into a movie, the movie packed and split
# back into pictures, then played until a key is pressed: in a window where
# one opens, else in the terminal the demo was started from. With neither the
# playing is skipped. Its steps may be given no standard input
# (the workflow presets give none), so keys come from the terminal itself.
# Usage: samples/demo.sh <build directory>
set -euo pipefail
build=$(cd "$1" && pwd)
bin="$build/bin"
samples=$(cd "$(dirname "$0")" && pwd)
out="$build/demo"
rm -rf "$out"
mkdir -p "$out/frames"

cd "$samples/ball"
"$bin/frameforge" ball.dat "$out/ball.cmv"
cd "$out"
"$bin/deltapress" ball.cmv
"$bin/framesplit" ball.cmv frames/BALL.PCX
echo "Made $out/ball.cmv, packed it into ball.pmv and split it into $(ls frames | wc -l) pictures in frames/."

keys=/dev/null
if (exec </dev/tty) 2>/dev/null; then keys=/dev/tty; fi
# Where the player will show the movie, asked of the same screen choice
# without showing anything: a display may be named where no window opens.
case $("$bin/screen_demo" --screen <"$keys" 2>/dev/null) in
  window) where="in a window" ;;
  terminal) where="in the terminal" ;;
  *)
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${SDL_VIDEODRIVER:-}" ]; then
      why="no window opens on the display named here and there is no terminal"
    else
      why="no display and no terminal here"
    fi
    echo "Not playing the movie: $why (run $bin/chunkplay $out/ball.cmv from one)."
    exit 0
    ;;
esac
echo "Playing the movie $where: press any key to stop."
"$bin/chunkplay" ball.cmv /D2 /B20 <"$keys"
