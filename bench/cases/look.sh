# The default look against today's linear rule, each fixed setting of
# --gamma, --levels and --dither, and the best of them chosen for each
# picture: how much the viewer's screen looks like real photos and film
# (SSIM, and the mean error in sRGB units). See bench/look_measure.py.
if ! /usr/bin/python3 -c 'import numpy, scipy, skimage, PIL' 2>/dev/null || [ ! -d /usr/share/doc/opencv-doc/examples/data ] ||
  [ ! -x "$BIN/chunkmovie" ]; then
  row "look on real pictures: mean SSIM, default vs the best fixed setting per picture" "" \
    "python3-skimage, python3-pil, opencv-doc or chunkmovie missing" "" ">= 1.0"
else
  /usr/bin/python3 "$root/bench/look_measure.py" "$BIN" "$WORK"
fi
