# chunkmovie import of a 30 s 640x360 video at the default size and rate,
# against ffmpeg doing the same decode, rate change, scaling and grey
# conversion to raw bytes (wall time, medians side by side).
if ! command -v ffmpeg >/dev/null || [ ! -x "$BIN/chunkmovie" ]; then
  row "chunkmovie import 30 s 640x360 vs ffmpeg to 80x50 grey (wall s)" "" "ffmpeg or chunkmovie missing" "" "<= 1.0"
else
  clip="$WORK/clip.mp4"
  ffmpeg -v error -y -f lavfi -i testsrc2=s=640x360:d=30:r=30 -c:v libx264 -pix_fmt yuv420p "$clip"
  cat "$clip" >/dev/null  # both start from the page cache
  best_of 9 import "$BIN/chunkmovie" import -q "$clip" -o "$WORK/clip.cmv"
  best_of 9 ffmpeg ffmpeg -v error -i "$clip" -vf fps=35.043,scale=80:50,format=gray -f rawvideo -
  row "chunkmovie import 30 s 640x360 vs ffmpeg to 80x50 grey (wall s, median of 9)" \
    "$import_median" "$ffmpeg_median" "$(ratio "$import_median" "$ffmpeg_median")" "<= 1.0"
  row "the same, fastest of 9 (wall s)" "$import_wall" "$ffmpeg_wall" "$(ratio "$import_wall" "$ffmpeg_wall")" "<= 1.0"
  rm -f "$clip" "$WORK/clip.cmv"
fi
