#!/usr/bin/env bash
# The example players play what deltapress packed: the terminal player, under
# 150 lines of C, draws a white frame of 4x2 chunks as 8x2 full braille
# characters, then a black one as blank ones; the SDL2 player (when built)
# plays the same files through one pass in SDL's dummy video driver.
# Usage: tests/examples_test.sh <bin folder> <source folder>
set -euo pipefail
bin=$(realpath "$1")
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
lines=$(wc -l <"$source/examples/terminal_player.c")
((lines < 150)) || { echo "terminal_player.c has $lines lines, not under 150"; failed=1; }

# Two frames of 4 x 2 chunks, white (bytes of 15) then black, packed into two numbered files.
printf 'ChunkMovie\002\000\004\002\017\017\017\017\017\017\017\017\000\000\000\000\000\000\000\000' >"$work/movie.cmv"
(cd "$work" && "$bin/deltapress" movie.cmv packed.pmv 1 >/dev/null)
"$bin/terminal_player" --once 4 2 "$work/packed01.pmv" "$work/packed02.pmv" >"$work/shown"
full=$(printf '\342\243\277%.0s' 1 2 3 4 5 6 7 8)
blank=$(printf '\342\240\200%.0s' 1 2 3 4 5 6 7 8)
expected=$(printf '\033[?25l\033[2J\033[H%s\n%s\n\033[H%s\n%s\n\033[?25h' "$full" "$full" "$blank" "$blank")
[ "$(cat "$work/shown")" = "$expected" ] || {
  echo "terminal_player showed:"
  od -c "$work/shown" | head -20
  failed=1
}
if [ -x "$bin/sdl_player" ]; then
  SDL_VIDEODRIVER=dummy timeout 20 "$bin/sdl_player" --once --fast 4 2 "$work/packed01.pmv" "$work/packed02.pmv" || {
    echo "sdl_player did not play one pass"
    failed=1
  }
else
  echo "sdl_player is not built (no SDL2): passed over"
fi
exit $failed
