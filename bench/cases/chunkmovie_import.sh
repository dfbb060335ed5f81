# chunkmovie import of a 30 s 640x360 video at the default size and rate,
# against ffmpeg doing the same decode, rate change, area scaling (the fair
# twin of a mean) and grey conversion to raw bytes: by turns, the median of
# nine pairs, processor time beside wall time.
if ! command -v ffmpeg >/dev/null || [ ! -x "$BIN/chunkmovie" ]; then
  row "chunkmovie import 30 s 640x360 vs ffmpeg to 80x50 grey (wall s)" "" "ffmpeg or chunkmovie missing" "" "<= 1.0"
else
  clip="$WORK/clip.mp4"
  ffmpeg -v error -y -f lavfi -i testsrc2=s=640x360:d=30:r=30 -c:v libx264 -pix_fmt yuv420p "$clip"
  cat "$clip" >/dev/null  # both start from the page cache
  paired 9 small "'$BIN/chunkmovie' import -q '$clip' -o '$WORK/clip.cmv'" \
    "ffmpeg -v error -i '$clip' -vf fps=35.043,scale=80:50:flags=area,format=gray -f rawvideo -y /dev/null"
  row "chunkmovie import 30 s 640x360 vs ffmpeg to 80x50 grey, area (wall s, median of 9 pairs)" \
    "$small_ours" "$small_peer" "$small_ratio" "<= 1.0 (CPU s: $small_cpu_ours vs $small_cpu_peer, $small_cpu_ratio)"
  rm -f "$clip" "$WORK/clip.cmv"
fi
