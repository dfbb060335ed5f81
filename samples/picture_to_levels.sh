#!/usr/bin/env bash
# Any picture ImageMagick reads into a picture for frameforge: the brightness
# of every pixel as the indices 0 (dark) to 15 (bright) in order, 8 bits per
# pixel, one plane. ImageMagick turns the picture grey and rounds every
# pixel, without dithering, to the nearest of 16 evenly spaced greys; netpbm
# then writes the PCX file with a palette of those 16 greys, made first, in
# order from black to white, whatever greys the picture uses.
# Usage: samples/picture_to_levels.sh <picture> <output.pcx> [<width>x<height>]
set -euo pipefail
if (($# < 2)); then
  echo "Usage: $0 <picture> <output.pcx> [<width>x<height>]" >&2
  exit 2
fi
picture=$1 output=$2 size=${3:-}
greys=$(mktemp --suffix=.ppm)
trap 'rm -f "$greys"' EXIT
convert -size 1x16 gradient:black-white -depth 8 "$greys"
resize=()
[ -n "$size" ] && resize=(-resize "$size!")
convert "$picture" "${resize[@]}" -colorspace Gray +dither -posterize 16 -depth 8 ppm:- |
  ppmtopcx -8bit -palette="$greys" >"$output"
