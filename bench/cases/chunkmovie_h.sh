# chunkmovie.h on one core, as a player of another program uses it: the bench's movie of
# 255 x 255 frames decoded from its PMV in place onto one frame, against copying the same
# frame bytes from memory; cm_render of an 80x50 frame against copying the 64000-byte screen.
movie="$WORK/library.cmv"
"$BIN/make_movie" "$movie" 3300 255 255
"$BIN/deltapress" "$movie" "$WORK/library.pmv" >/dev/null
size_mb=$(($(stat -c %s "$movie") / 1000000))
rm -f "$movie"
read -r decode copy full fast screen_copy < <("$BIN/library_speed" "$WORK/library.pmv" 255 255)
row "chunkmovie.h: cm_pmv_decode of the ${size_mb} MB movie, in place (GB/s of frames) vs memcpy of its frames" \
  "$decode" "$copy" "$(ratio "$decode" "$copy")" ">= 1 GB/s"
row "chunkmovie.h: cm_render of 80x50 (ns) vs memcpy of the screen" "$full" "$screen_copy" "$(ratio "$full" "$screen_copy")" "< 20000 ns"
row "chunkmovie.h: cm_render of one fast row of 80x50 (ns) vs memcpy of the screen" "$fast" "$screen_copy" \
  "$(ratio "$fast" "$screen_copy")" "< 20000 ns"
rm -f "$WORK/library.pmv"
