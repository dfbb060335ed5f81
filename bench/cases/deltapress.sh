# deltapress packing a 255 x 255 movie of over 200 MB, against reading it once with cat.
movie="$WORK/big.cmv"
"$BIN/bench/make_movie" "$movie" 3300 255 255
cat "$movie" >/dev/null  # both runs start from the page cache
best_of 3 cat cat "$movie"
best_of 3 pack "$BIN/packer/deltapress" "$movie" "$WORK/big.pmv"
size_mb=$(( $(stat -c %s "$movie") / 1000000 ))
row "deltapress ${size_mb} MB movie vs cat (wall s)" "$pack_wall" "$cat_wall" "$(ratio "$pack_wall" "$cat_wall")" "<= 2"
row "deltapress peak memory (KiB)" "$pack_rss" "$cat_rss" "" "flat in movie length"
rm -f "$movie" "$WORK/big.pmv"
