# chunkmovie export of 2000 frames of 80 x 50, against ffmpeg encoding the same
# 320x200 two-colour screens from raw input: to GIF and to MP4 (H.264, both
# with the encoder's defaults), side by side, the fastest and the median of
# ten runs each. The raw screens are our GIF decoded by ffmpeg, which is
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

best_of 10 gif_ours "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.gif"
best_of 10 gif_peer ffmpeg -v error -y "${raw_input[@]}" "$WORK/peer.gif"
row "export 2000 frames 80x50 to GIF vs ffmpeg from raw screens (wall s)" "$gif_ours_wall" "$gif_peer_wall" \
  "$(ratio "$gif_ours_wall" "$gif_peer_wall")" "<= 0.5"
row "export to GIF vs ffmpeg, medians (wall s)" "$gif_ours_median" "$gif_peer_median" \
  "$(ratio "$gif_ours_median" "$gif_peer_median")" \
  "(files of $(($(stat -c %s "$WORK/ours.gif") / 1000)) and $(($(stat -c %s "$WORK/peer.gif") / 1000)) kB)"

best_of 10 mp4_ours "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.mp4"
best_of 10 mp4_peer ffmpeg -v error -y "${raw_input[@]}" "$WORK/peer.mp4"
row "export 2000 frames 80x50 to MP4 vs ffmpeg from raw screens (wall s)" "$mp4_ours_wall" "$mp4_peer_wall" \
  "$(ratio "$mp4_ours_wall" "$mp4_peer_wall")" "<= 1.0"
row "export to MP4 vs ffmpeg, medians (wall s)" "$mp4_ours_median" "$mp4_peer_median" \
  "$(ratio "$mp4_ours_median" "$mp4_peer_median")" \
  "(CPU s: $mp4_ours_cpu vs $mp4_peer_cpu; $(($(stat -c %s "$WORK/ours.mp4") / 1000)) and $(($(stat -c %s "$WORK/peer.mp4") / 1000)) kB)"

# The default picture, the screen as a 4:3 monitor shows it, against ffmpeg scaling the raw screens sharply.
best_of 5 big_ours "$BIN/chunkmovie" export "$movie" -q -o "$WORK/ours-big.gif"
best_of 5 big_peer ffmpeg -v error -y "${raw_input[@]}" -vf scale=960:720:flags=neighbor "$WORK/peer-big.gif"
row "export to a 960x720 GIF vs ffmpeg scaling the raw screens (wall s)" "$big_ours_wall" "$big_peer_wall" \
  "$(ratio "$big_ours_wall" "$big_peer_wall")" "(the default size)"
rm -f "$WORK"/screens.* "$WORK"/ours* "$WORK"/peer*

# Memory: a movie eight times as long takes no more, the frames being read and coded as they come.
"$BIN/make_movie" "$movie" $((8 * frames)) 80 50
measure long "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.gif"
"$BIN/make_movie" "$movie" "$frames" 80 50
measure short "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/ours.gif"
row "export peak memory, $((8 * frames)) vs $frames frames to GIF (KiB)" "$long_rss" "$short_rss" \
  "$(ratio "$long_rss" "$short_rss")" "flat in movie length"
rm -f "$movie" "$WORK/ours.gif"
