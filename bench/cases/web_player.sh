# The web player in headless Chromium (bench/web_player.py), against what a
# page would otherwise use: its script's size against the goal; a 2000-frame
# 80x50 movie's page against its GIF; decoding a 65535-frame PMV to its last
# frame against the same decoder in plain JavaScript; and 10 s of playing
# that movie at the viewer's pace against its MP4 export in a <video>, in
# CPU seconds of the renderer processes, three times each, the medians.

script="$root/build/release/web/chunk-movie.js"
python=/usr/bin/python3
if [ ! -f "$script" ] || ! command -v chromium >/dev/null || ! "$python" -c "import websocket" 2>/dev/null; then
  row "web player" "skipped" "" "" "needs the player built, chromium and python3-websocket"
  return 0
fi
frames=2000
"$BIN/make_movie" "$WORK/web.cmv" "$frames" 80 50
"$BIN/chunkmovie" export "$WORK/web.cmv" -q -o "$WORK/web.html"
"$BIN/chunkmovie" export "$WORK/web.cmv" -q -o "$WORK/web.gif"
"$BIN/chunkmovie" export "$WORK/web.cmv" -q -o "$WORK/web.mp4"
"$BIN/make_movie" "$WORK/big.cmv" 65535 80 50
"$BIN/deltapress" "$WORK/big.cmv" "$WORK/big.pmv" >/dev/null
rm -f "$WORK/big.cmv"

bytes() { stat -c %s "$1"; }
row "web player: chunk-movie.js, not minified (kB), gzip -9 beside it" "$(($(bytes "$script") / 1000))" \
  "$(($(gzip -9c "$script" | wc -c) / 1000))" "" "<= 30 kB minified"
row "web player: the page of $frames frames 80x50 vs its GIF (kB)" "$(($(bytes "$WORK/web.html") / 1000))" \
  "$(($(bytes "$WORK/web.gif") / 1000))" "$(ratio "$(bytes "$WORK/web.html")" "$(bytes "$WORK/web.gif")")" \
  "(the MP4: $(($(bytes "$WORK/web.mp4") / 1000)) kB)"

decode=() plain=() ours=() peer=()
for run in 1 2 3; do
  while read -r line; do
    eval "$("$python" -c 'import json, sys
d = json.loads(sys.argv[1])
for key, value in d.items(): print(f"{key}={json.dumps(value)}")' "$line")"
  done < <("$python" "$root/bench/web_player.py" "$root/build/release" "$WORK/big.pmv" "$WORK/web.cmv" "$WORK/web.mp4")
  decode+=("$decode_ms") plain+=("$plain_decode_ms") ours+=("$player_cpu") peer+=("$video_cpu")
  if [ "$playing" != true ] || [ "$video_playing" != true ]; then
    echo "web_player: the player or the video did not play" >&2
  fi
done
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
decode_ms=$(median "${decode[@]}") plain_ms=$(median "${plain[@]}")
row "web player: a 65535-frame PMV of 80x50 decoded to its last frame (ms) vs plain JavaScript" \
  "$(printf %.0f "$decode_ms")" "$(printf %.0f "$plain_ms")" "$(ratio "$decode_ms" "$plain_ms")" "< 1000 ms"
ours_cpu=$(median "${ours[@]}") peer_cpu=$(median "${peer[@]}")
row "web player: 10 s of $frames frames 80x50 vs its MP4 in <video> (renderer CPU s)" "$(printf %.2f "$ours_cpu")" "$(printf %.2f "$peer_cpu")" \
  "$(ratio "$ours_cpu" "$peer_cpu")" "<= 0.5"
rm -f "$WORK"/web.* "$WORK/big.pmv" "$WORK/bench.html"
