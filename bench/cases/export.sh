# chunkmovie export of 2000 frames of 80 x 50, against ffmpeg encoding the same
# 320x200 two-colour screens from raw input to MP4 (H.264, with the encoder's
# settings as ours), side by side, the fastest and the median of ten runs each
# (GIF: export_gif.sh). The raw screens are our GIF decoded by ffmpeg, which is
# lossless, so both sides encode exactly the same pictures.

frames=2000
movie="$WORK/export.cmv"
"$BIN/make_movie" "$movie" "$frames" 80 50
"$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/screens.gif"
ffmpeg -v error -y -i "$WORK/screens.gif" -fps_mode passthrough -f rawvideo -pix_fmt gray "$WORK/screens.raw"
if [ "$(stat -c %s "$WORK/screens.raw")" -ne $((frames * 64000)) ]; then
  echo "export: the raw screens are not $frames screens of 320x200" >&2
  exit 1
fi
cat "$movie" "$WORK/screens.raw" >/dev/null  # both sides start from the page cache
raw_input=(-f rawvideo -pix_fmt gray -s 320x200 -framerate 35.043 -i "$WORK/screens.raw")
# ffmpeg codes what ours codes: studio-range 4:2:0 pictures (left to itself it hands grey screens to
# x264 as they are, a monochrome stream with no colour planes to code or search, which browsers do
# not play), looking 20 pictures ahead as ours does, where its default of 40 holds more.
peer_mp4=(-x264-params rc-lookahead=20)

kb() { echo $(($(stat -c %s "$1") / 1000)); }

# side_by_side KIND GOAL: ours and ffmpeg to the same kind of file, ten runs each; the fastest and the medians.
side_by_side() {
  local kind=$1 goal=$2 upper
  upper=$(echo "$kind" | tr a-z A-Z)
  best_of 10 ours "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.$kind"
  best_of 10 peer ffmpeg -v error -y "${raw_input[@]}" -vf format=yuv420p "${peer_mp4[@]}" "$WORK/peer.$kind"
  row "export $frames frames 80x50 to $upper vs ffmpeg from raw screens (wall s)" "$ours_wall" "$peer_wall" \
    "$(ratio "$ours_wall" "$peer_wall")" "$goal"
  row "export to $upper vs ffmpeg, medians (wall s)" "$ours_median" "$peer_median" "$(ratio "$ours_median" "$peer_median")" \
    "(CPU s: $ours_cpu vs $peer_cpu; files of $(kb "$WORK/ours.$kind") and $(kb "$WORK/peer.$kind") kB)"
}
side_by_side mp4 "<= 1.0"

# The default picture, the screen as a 4:3 monitor shows it, as an MP4: encoders at once, each holding its pictures, against ffmpeg's one encoder.
best_of 3 big_mp4_ours "$BIN/chunkmovie" export "$movie" -q -o "$WORK/ours-big.mp4"
best_of 3 big_mp4_peer ffmpeg -v error -y "${raw_input[@]}" -vf scale=960:720:flags=neighbor,format=yuv420p \
  "${peer_mp4[@]}" "$WORK/peer-big.mp4"
row "export to a 960x720 MP4 vs ffmpeg scaling the raw screens (wall s)" "$big_mp4_ours_wall" "$big_mp4_peer_wall" \
  "$(ratio "$big_mp4_ours_wall" "$big_mp4_peer_wall")" "(the default size)"
row "export to a 960x720 MP4 vs ffmpeg, peak memory (KiB)" "$big_mp4_ours_rss" "$big_mp4_peer_rss" \
  "$(ratio "$big_mp4_ours_rss" "$big_mp4_peer_rss")" "<= 1.2"
# mp4_on COUNT PAIRS: the same on COUNT of our processors (all we have, if fewer; the row names how
# many), by turns (median of PAIRS paired runs), with the peak of each side's last run.
mp4_on() {
  local count=$1 pairs=$2 cpus
  cpus=$(first_processors "$count")
  count=$(echo "$cpus" | tr ',' '\n' | wc -l)
  paired "$pairs" mp4on "taskset -c $cpus /usr/bin/time -f %M -o '$WORK/ours.rss' '$BIN/chunkmovie' export '$movie' -q -o '$WORK/ours-big.mp4'" \
    "taskset -c $cpus /usr/bin/time -f %M -o '$WORK/peer.rss' ffmpeg -v error -y ${raw_input[*]} -vf scale=960:720:flags=neighbor,format=yuv420p ${peer_mp4[*]} '$WORK/peer-big.mp4'"
  row "export to a 960x720 MP4 vs ffmpeg (wall s, median of $pairs pairs, $count processors)" "$mp4on_ours" "$mp4on_peer" \
    "$mp4on_ratio" "<= 1.0 (CPU s: $mp4on_cpu_ours vs $mp4on_cpu_peer, $mp4on_cpu_ratio; peak KiB: $(cat "$WORK/ours.rss") vs $(cat "$WORK/peer.rss"), $(ratio "$(cat "$WORK/ours.rss")" "$(cat "$WORK/peer.rss")"); goal <= 1.2)"
}
mp4_on 15 3
mp4_on 6 5
mp4_on 2 3
rm -f "$WORK"/screens.* "$WORK"/ours* "$WORK"/peer*

# Memory: a movie eight times as long takes no more, the frames being read and coded as they come.
"$BIN/make_movie" "$movie" $((8 * frames)) 80 50
measure long "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.gif"
"$BIN/make_movie" "$movie" "$frames" 80 50
measure short "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.gif"
row "export peak memory, $((8 * frames)) vs $frames frames to GIF (KiB)" "$long_rss" "$short_rss" \
  "$(ratio "$long_rss" "$short_rss")" "flat in movie length"
rm -f "$movie" "$WORK/ours.gif"
