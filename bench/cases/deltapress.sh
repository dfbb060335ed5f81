# deltapress packing a 255 x 255 movie of over 200 MB, against reading it once with cat.
# Both sides start from the page cache. The goal row (fastest of 20 runs each) sends the PMV to
# /dev/null, as cat sends its copy there, so it weighs the packing against the reading; the
# medians of the same runs follow, then a run that writes a real file.
movie="$WORK/big.cmv"
"$BIN/make_movie" "$movie" 3300 255 255
cat "$movie" >/dev/null
best_of 20 cat cat "$movie"
best_of 20 pack "$BIN/deltapress" "$movie" /dev/null
best_of 10 file "$BIN/deltapress" "$movie" "$WORK/big.pmv"
size_mb=$(($(stat -c %s "$movie") / 1000000))
short_movie="$WORK/short.cmv"
"$BIN/make_movie" "$short_movie" 330 255 255
measure short "$BIN/deltapress" "$short_movie" /dev/null
row "deltapress ${size_mb} MB movie vs cat (wall s)" "$pack_wall" "$cat_wall" "$(ratio "$pack_wall" "$cat_wall")" "<= 2"
row "deltapress ${size_mb} MB movie vs cat, medians (wall s)" "$pack_median" "$cat_median" "$(ratio "$pack_median" "$cat_median")" "(busy machines spread the runs)"
row "deltapress ${size_mb} MB movie into a file vs cat (wall s)" "$file_wall" "$cat_wall" "$(ratio "$file_wall" "$cat_wall")" "(writes $(($(stat -c %s "$WORK/big.pmv") / 1000000)) MB)"
row "deltapress peak memory, ${size_mb} MB vs $((size_mb / 10)) MB movie (KiB)" "$pack_rss" "$short_rss" "$(ratio "$pack_rss" "$short_rss")" "flat in movie length"
rm -f "$movie" "$short_movie" "$WORK/big.pmv"
