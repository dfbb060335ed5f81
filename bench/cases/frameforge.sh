# frameforge on 2000 pictures of 80 x 50, against ffmpeg decoding the same
# pictures (CPU time) and against cat reading every picture twice, as the
# tool opens each picture once per pass (wall time, the floor).
pictures="$WORK/pictures"
mkdir -p "$pictures"
"$BIN/make_pictures" "$pictures" 2000 80 50
cd "$pictures"  # short relative names keep cat's command line within the system's limit
files=(*.pcx)
cat "${files[@]}" >/dev/null  # every run starts from the page cache

forge=("$BIN/frameforge" "$pictures/list.dat" "$WORK/forge.cmv")
ffmpeg_decode=(ffmpeg -v error -i "$pictures/%04d.pcx" -f rawvideo -y "$WORK/ffmpeg.raw")
floor=(cat "${files[@]}" "${files[@]}")

if ! command -v ffmpeg >/dev/null; then
  row "frameforge 2000 pictures 80x50 vs ffmpeg (CPU s)" "" "ffmpeg not installed" "" "<= 0.7"
  ffmpeg_decode=(true)
fi

if command -v hyperfine >/dev/null && command -v jq >/dev/null; then
  # All three side by side in one hyperfine run, without a shell in between.
  json="$WORK/frameforge.json"
  hyperfine -N -w 3 -r 20 --export-json "$json" "${forge[*]}" "${ffmpeg_decode[*]}" "${floor[*]}" >"$WORK/hyperfine.log" 2>&1 || tail -c 600 "$WORK/hyperfine.log" >&2
  stat_of() { jq -r ".results[$1] | $2" "$json"; }
  forge_wall=$(stat_of 0 .mean) forge_cpu=$(stat_of 0 '.user + .system')
  ffmpeg_cpu=$(stat_of 1 '.user + .system')
  floor_wall=$(stat_of 2 .mean)
  how="hyperfine mean of 20"
else
  best_of 7 forge "${forge[@]}"
  best_of 7 ffmpeg "${ffmpeg_decode[@]}"
  best_of 7 floor "${floor[@]}"
  how="best of 7"
fi

round() { printf '%.4f' "$1"; }
if [ "${ffmpeg_decode[0]}" = ffmpeg ]; then
  row "frameforge 2000 pictures 80x50 vs ffmpeg decoding them (CPU s, $how)" \
    "$(round "$forge_cpu")" "$(round "$ffmpeg_cpu")" "$(ratio "$forge_cpu" "$ffmpeg_cpu")" "<= 0.7"
fi
row "frameforge 2000 pictures 80x50 vs cat of every picture twice (wall s, $how)" \
  "$(round "$forge_wall")" "$(round "$floor_wall")" "$(ratio "$forge_wall" "$floor_wall")" "<= 1.3"
cd "$root"
rm -rf "$pictures" "$WORK/forge.cmv" "$WORK/ffmpeg.raw"

# frameforge on 500 pictures of 255 x 200 against cat reading every picture twice (two passes), by
# turns (median of 9 pairs). The movie is a new file every time, as a user makes one: replacing a
# file of the same name makes the file system start writing it out at the close.
pictures="$WORK/pictures255"
mkdir -p "$pictures"
"$BIN/make_pictures" "$pictures" 500 255 200
cd "$pictures"
cat ./*.pcx >/dev/null
paired 9 forge255 "'$BIN/frameforge' list.dat '$WORK/forge255.cmv'" "cat ./*.pcx ./*.pcx >/dev/null" \
  "rm -f '$WORK/forge255.cmv'"
row "frameforge 500 pictures of 255x200 vs cat of every picture twice (wall s, median of 9 pairs)" \
  "$forge255_ours" "$forge255_peer" "$forge255_ratio" "<= 1.2"
cd "$root"
rm -rf "$pictures" "$WORK/forge255.cmv"
