# framesplit writing 2000 pictures of 80 x 50 into an empty folder, against
# ffmpeg writing the same frames as PCX (CPU time) and against split writing
# as many files of the same total size (wall time, the floor of creating them).

frames=2000
movie="$WORK/split.cmv"
"$BIN/make_movie" "$movie" "$frames" 80 50
tail -c +15 "$movie" >"$WORK/split.raw"  # the frames without the 14-byte header

# fresh_best_of N PREFIX DIR command...: like best_of, with DIR emptied before every run.
fresh_best_of() {
  local runs=$1 prefix=$2 dir=$3
  shift 3
  local best_wall="" best_cpu=""
  for ((run = 0; run < runs; run++)); do
    rm -rf "$dir" && mkdir -p "$dir"
    measure one "$@"
    if [ -z "$best_wall" ] || (($(echo "$one_wall < $best_wall" | bc -l))); then
      best_wall=$one_wall best_cpu=$one_cpu
    fi
  done
  printf -v "${prefix}_wall" '%s' "$best_wall"
  printf -v "${prefix}_cpu" '%s' "$best_cpu"
}

cat "$movie" "$WORK/split.raw" >/dev/null  # every run starts from the page cache
fresh_best_of 5 ours "$WORK/ours" env CHUNKMOVIE_SCREEN=none "$BIN/framesplit" "$movie" "$WORK/ours/F.PCX"
fresh_best_of 5 ffmpeg "$WORK/ffmpeg" ffmpeg -v error -f rawvideo -pix_fmt gray -s 80x50 -i "$WORK/split.raw" \
  -pix_fmt pal8 "$WORK/ffmpeg/%04d.pcx"

for dir in ours ffmpeg; do
  count=$(find "$WORK/$dir" -name '*.pcx' | wc -l)
  [ "$count" -eq "$frames" ] || echo "framesplit case: $dir wrote $count pictures, not $frames" >&2
done

# The floor: as many files as framesplit wrote, holding as many bytes in all.
cat "$WORK"/ours/*.pcx >"$WORK/pictures.bin"
fresh_best_of 5 floor "$WORK/floor" split -n "$frames" -a 4 -d "$WORK/pictures.bin" "$WORK/floor/x"

row "framesplit $frames pictures of 80x50 vs ffmpeg (CPU s)" "$ours_cpu" "$ffmpeg_cpu" "$(ratio "$ours_cpu" "$ffmpeg_cpu")" "<= 0.7"
row "framesplit $frames pictures vs split into as many files (wall s)" "$ours_wall" "$floor_wall" \
  "$(ratio "$ours_wall" "$floor_wall")" "<= 1.2"
rm -rf "$movie" "$WORK/split.raw" "$WORK/pictures.bin" "$WORK/ours" "$WORK/ffmpeg" "$WORK/floor"

# framesplit writing 500 frames of 255 x 200 with no screen, against split writing as many files of
# the same total size, each into an empty folder, by turns (median of 9 pairs).
frames=500
movie="$WORK/split255.cmv"
"$BIN/make_movie" "$movie" "$frames" 255 200
rm -rf "$WORK/ours" && mkdir "$WORK/ours"
CHUNKMOVIE_SCREEN=none "$BIN/framesplit" "$movie" "$WORK/ours/F.PCX" >/dev/null
cat "$WORK"/ours/*.pcx >"$WORK/pictures.bin"
paired 9 split255 "CHUNKMOVIE_SCREEN=none '$BIN/framesplit' '$movie' '$WORK/ours/F.PCX'" \
  "split -n $frames -a 4 -d '$WORK/pictures.bin' '$WORK/floor/x'" \
  "rm -rf '$WORK/ours' '$WORK/floor'; mkdir '$WORK/ours' '$WORK/floor'"
row "framesplit $frames pictures of 255x200, no screen, vs split into as many files (wall s, median of 9 pairs)" \
  "$split255_ours" "$split255_peer" "$split255_ratio" "<= 1.1"
rm -rf "$movie" "$WORK/pictures.bin" "$WORK/ours" "$WORK/floor"
