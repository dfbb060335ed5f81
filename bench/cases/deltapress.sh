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
"$BIN/make_movie" "$short_movie" 660 255 255  # large enough for the worker threads too
measure short "$BIN/deltapress" "$short_movie" /dev/null
row "deltapress ${size_mb} MB movie vs cat (wall s)" "$pack_wall" "$cat_wall" "$(ratio "$pack_wall" "$cat_wall")" "<= 2"
row "deltapress ${size_mb} MB movie vs cat, medians (wall s)" "$pack_median" "$cat_median" "$(ratio "$pack_median" "$cat_median")" "(busy machines spread the runs)"
row "deltapress ${size_mb} MB movie into a file vs cat (wall s)" "$file_wall" "$cat_wall" "$(ratio "$file_wall" "$cat_wall")" "(writes $(($(stat -c %s "$WORK/big.pmv") / 1000000)) MB)"
# Side by side with the machine's floor, by turns (median of 9 pairs): reading the movie once
# and writing a file of the PMV's size; through a pipe, passing the movie through a pipe into a file.
"$BIN/deltapress" "$movie" "$WORK/floor.pmv" >/dev/null
paired 9 into_file "'$BIN/deltapress' '$movie' '$WORK/big.pmv'" \
  "cat '$movie' >/dev/null; cat '$WORK/floor.pmv' >'$WORK/copy'"
paired 9 through_pipe "cat '$movie' | '$BIN/deltapress' /dev/stdin '$WORK/big.pmv'" \
  "cat '$movie' | cat >'$WORK/copy'"
# The same floor on six processors and on two of them, each time also with a busy loop on every
# one of those processors (a loaded machine: the tool and the floor share them alike).
six=$(first_processors 6)
for cores in "$six" "$(echo "$six" | cut -d, -f1,2)"; do
  for load in idle loaded; do
    busy=()
    if [ "$load" = loaded ]; then
      for core in ${cores//,/ }; do
        taskset -c "$core" sh -c 'while :; do :; done' &
        busy+=($!)
      done
    fi
    paired 9 pinned "taskset -c $cores '$BIN/deltapress' '$movie' '$WORK/big.pmv'" \
      "taskset -c $cores cat '$movie' >/dev/null; taskset -c $cores cat '$WORK/floor.pmv' >'$WORK/copy'"
    if ((${#busy[@]} > 0)); then kill "${busy[@]}"; wait "${busy[@]}" 2>/dev/null || true; fi
    row "deltapress ${size_mb} MB of 255x255 into a file vs the same floor, processors $cores, $load (wall s, median of 9 pairs)" \
      "$pinned_ours" "$pinned_peer" "$pinned_ratio" "<= 1.0 (CPU s: $pinned_cpu_ours vs $pinned_cpu_peer, $pinned_cpu_ratio)"
  done
done
small_movie="$WORK/small.cmv"
"$BIN/make_movie" "$small_movie" 1000 80 50
"$BIN/deltapress" "$small_movie" "$WORK/small_floor.pmv" >/dev/null
paired 9 small "'$BIN/deltapress' '$small_movie' '$WORK/small.pmv'" \
  "cat '$small_movie' >/dev/null; cat '$WORK/small_floor.pmv' >'$WORK/copy'"
row "deltapress ${size_mb} MB of 255x255 into a file vs cat in >/dev/null; cat out.pmv >copy (wall s, median of 9 pairs)" \
  "$into_file_ours" "$into_file_peer" "$into_file_ratio" "<= 1.0 (CPU s: $into_file_cpu_ours vs $into_file_cpu_peer, $into_file_cpu_ratio)"
row "deltapress ${size_mb} MB of 255x255 through a pipe vs cat in, piped into cat >copy (wall s, median of 9 pairs)" \
  "$through_pipe_ours" "$through_pipe_peer" "$through_pipe_ratio" "<= 1.0 (CPU s: $through_pipe_cpu_ours vs $through_pipe_cpu_peer, $through_pipe_cpu_ratio)"
row "deltapress 1000 frames of 80x50 into a file vs the same floor (wall s, median of 9 pairs)" \
  "$small_ours" "$small_peer" "$small_ratio" "<= 1.1 (CPU s: $small_cpu_ours vs $small_cpu_peer, $small_cpu_ratio)"
rm -f "$WORK/floor.pmv" "$WORK/copy" "$small_movie" "$WORK/small.pmv" "$WORK/small_floor.pmv"
row "deltapress peak memory, ${size_mb} MB vs $(($(stat -c %s "$short_movie") / 1000000)) MB movie (KiB)" "$pack_rss" "$short_rss" "$(ratio "$pack_rss" "$short_rss")" "flat in movie length"
rm -f "$movie" "$short_movie" "$WORK/big.pmv"
