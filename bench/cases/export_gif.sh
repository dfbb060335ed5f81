# chunkmovie export to GIF against what a user would pick instead, on the same
# screens: ffmpeg's GIF encoder (time, processor time and peak memory, by
# turns, median of paired runs) and gifski at its best quality (file sizes,
# with its pixels checked against the screens, and time).
# - the bench's movie of 80x50 chunks, 2,000 frames at 320x200 and 16,000 frames,
#   and 300 frames at the default 960x720;
# - a real clip imported (opencv-doc's vtest.avi, at 35 screens a second from
#   10 pictures, so most screens repeat the one before).
# gifski is the npm package, installed for this run only under $WORK (set
# GIFSKI to a gifski of your own instead); without npm or a network its rows say so.
# The raw screens are our GIF decoded by ffmpeg, which is lossless; the bench's movie repeats no
# screen, so each of its screens is a frame of the GIF.

gif_screens() {  # gif_screens GIF RAW: every screen of a GIF, in grey
  ffmpeg -v error -y -i "$1" -fps_mode passthrough -f rawvideo -pix_fmt gray "$2"
}
gif_size() { ffprobe -v error -show_entries stream=width,height -of csv=s=x:p=0 "$1"; }
# The screens of a GIF with each run of equal screens taken once, as an md5: what is seen, whatever the frames.
seen_screens() {
  local bytes
  bytes=$(($(gif_size "$1" | sed 's/x/*/')))
  ffmpeg -v error -i "$1" -fps_mode passthrough -f rawvideo -pix_fmt gray - | python3 -c '
import hashlib, sys
size, last, seen = int(sys.argv[1]), None, hashlib.md5()
while True:
    screen = sys.stdin.buffer.read(size)
    if len(screen) < size: break
    if screen != last: seen.update(screen)
    last = screen
print(seen.hexdigest())' "$bytes"
}

if [ -n "${GIFSKI:-}" ]; then
  gifski=$GIFSKI
elif command -v npm >/dev/null && npm install --prefix "$WORK/gifski" --no-audit --no-fund --silent gifski >/dev/null 2>&1; then
  gifski=$WORK/gifski/node_modules/gifski/bin/debian/gifski
else
  gifski=""
fi
[ -n "$gifski" ] && ! "$gifski" --version >/dev/null 2>&1 && gifski=""
# Every side runs on the same eight of our processors (our GIF is coded by at most eight threads), so
# other work on a shared machine moves neither side from processor to processor.
cpus=$(first_processors 8)

# gifski_row WHAT GIF MOVIE [OPTIONS...]: gifski on every screen of the movie (exported with the options
# as numbered pictures, repeats and all, since our GIF holds a repeat in the frame before), at the
# viewer's pace, beside our GIF.
gifski_row() {
  local what=$1 ours=$2 movie=$3 size
  shift 3
  if [ -z "$gifski" ]; then
    row "$what vs gifski (kB)" "" "gifski cannot be installed (npm) or run here" "" "<= 1.0"
    return
  fi
  size=$(gif_size "$ours")
  rm -rf "$WORK/frames" && mkdir "$WORK/frames"
  "$BIN/chunkmovie" export "$movie" "$@" -q -o "$WORK/frames/f%05d.png"
  measure gifski_run taskset -c "$cpus" "$gifski" -q --quality 100 -W "${size%x*}" -H "${size#*x}" --fps 35.043 -o "$WORK/gifski.gif" \
    "$WORK"/frames/*.png
  local same=no
  [ "$(seen_screens "$ours")" = "$(seen_screens "$WORK/gifski.gif")" ] && same=yes
  local ours_frames peer_frames
  ours_frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$ours")
  peer_frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$WORK/gifski.gif")
  row "$what vs gifski --quality 100 (kB)" "$(($(stat -c %s "$ours") / 1000))" \
    "$(($(stat -c %s "$WORK/gifski.gif") / 1000))" "$(ratio "$(stat -c %s "$ours")" "$(stat -c %s "$WORK/gifski.gif")")" \
    "<= 1.0 (the same screens seen: $same; frames $ours_frames vs $peer_frames; gifski took $gifski_run_wall s, CPU $gifski_run_cpu s, from PNGs)"
  rm -rf "$WORK/frames" "$WORK/gifski.gif"
}

# gif_pair WHAT FRAMES SCALE GOAL: ours and ffmpeg by turns on the movie's screens.
gif_pair() {
  local what=$1 frames=$2 scale=$3 goal=$4 filter=()
  "$BIN/make_movie" "$WORK/gif.cmv" "$frames" 80 50
  "$BIN/chunkmovie" export "$WORK/gif.cmv" --scale 1 -q -o "$WORK/screens.gif"
  gif_screens "$WORK/screens.gif" "$WORK/screens.raw"
  local options="--scale 1"
  if [ "$scale" = default ]; then
    options=""
    filter=(-vf scale=960:720:flags=neighbor)
  fi
  cat "$WORK/gif.cmv" "$WORK/screens.raw" >/dev/null
  paired 5 gif "taskset -c $cpus /usr/bin/time -f %M -o '$WORK/ours.rss' '$BIN/chunkmovie' export '$WORK/gif.cmv' $options -q -o '$WORK/ours.gif'" \
    "taskset -c $cpus /usr/bin/time -f %M -o '$WORK/peer.rss' ffmpeg -v error -y -f rawvideo -pix_fmt gray -s 320x200 -framerate 35.043 -i '$WORK/screens.raw' ${filter[*]} '$WORK/peer.gif'"
  local ours_rss peer_rss
  ours_rss=$(cat "$WORK/ours.rss") peer_rss=$(cat "$WORK/peer.rss")
  row "$what vs ffmpeg from raw screens (wall s, median of 5 pairs)" "$gif_ours" "$gif_peer" "$gif_ratio" \
    "$goal (CPU s: $gif_cpu_ours vs $gif_cpu_peer, $gif_cpu_ratio, goal <= 1.0; peak KiB: $ours_rss vs $peer_rss, $(ratio "$ours_rss" "$peer_rss"), goal <= 1.5; files of $(($(stat -c %s "$WORK/ours.gif") / 1000)) and $(($(stat -c %s "$WORK/peer.gif") / 1000)) kB)"
  rm -f "$WORK/screens.gif" "$WORK/screens.raw" "$WORK/peer.gif" "$WORK"/*.rss
}

if ! command -v ffmpeg >/dev/null || [ ! -x "$BIN/chunkmovie" ]; then
  row "export to GIF" "" "ffmpeg or chunkmovie missing" "" ""
else
  gif_pair "export 2000 frames 80x50 to a 320x200 GIF" 2000 1 "<= 0.5"
  gifski_row "the same GIF" "$WORK/ours.gif" "$WORK/gif.cmv" --scale 1
  gif_pair "export 16000 frames 80x50 to a 320x200 GIF" 16000 1 "<= 0.5"
  gif_pair "export 300 frames 80x50 to a 960x720 GIF (the default size)" 300 default "<= 0.5"
  gifski_row "the same GIF" "$WORK/ours.gif" "$WORK/gif.cmv"
  footage=/usr/share/doc/opencv-doc/examples/data/vtest.avi
  if [ -r "$footage" ]; then
    "$BIN/chunkmovie" import "$footage" -q -o "$WORK/clip.cmv"
    "$BIN/chunkmovie" export "$WORK/clip.cmv" --scale 1 -q -o "$WORK/ours.gif"
    gifski_row "export of vtest.avi imported, 320x200" "$WORK/ours.gif" "$WORK/clip.cmv" --scale 1
    rm -f "$WORK/clip.cmv"
  fi
  rm -f "$WORK/gif.cmv" "$WORK/ours.gif"
fi
