# chunkmovie play of a 1080p30 H.264 clip (opencv-doc's Megamind.avi, scaled
# up, 10 s) on a pseudo-terminal of 160x50 cells, against the terminal video
# players a user would pick, timg -V and mpv --vo=tct, on the same clip and
# terminal, and against decoding the clip alone on one thread (ffmpeg
# -threads 1 -f null), the floor for the job. Each player runs the whole
# clip, by turns, 5 rounds, all on the same four processors; the CPU (user
# and system) is the median, the ratio the median of the rounds'. Beside
# them, import of the same clip: the decoding and sampling play shares with
# it, on as many threads as import takes there. Then the frames play drops
# for that clip, and its peak memory for a movie of 60000 frames.
play_rounds=5
megamind=/usr/share/doc/opencv-doc/examples/data/Megamind.avi

if [ ! -x "$BIN/chunkmovie" ] || ! command -v ffmpeg >/dev/null || [ ! -f "$megamind" ]; then
  row "chunkmovie play 1080p30 in a 160x50 terminal" "-" "-" "-" "skipped: needs chunkmovie, ffmpeg and opencv-doc"
  return 0 2>/dev/null || exit 0
fi
clip="$WORK/play1080.mp4"
ffmpeg -v error -y -i "$megamind" -vf scale=1920:1080,fps=30 -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -an "$clip"
cat "$clip" >/dev/null  # every side starts from the page cache
clip_seconds=10

# Every side runs on the same four of our processors, so that other work on a shared machine moves none
# of them from processor to processor (play uses two threads; the peers theirs, on those four).
cpus=$(first_processors 4)

# cpu_on_terminal COMMAND...: the CPU seconds of one whole run on the 160x50 terminal.
cpu_on_terminal() {
  local cpu ran bytes
  read -r cpu ran bytes < <(taskset -c "$cpus" "$BIN/pty_run" 160 50 8 16 $((clip_seconds + 20)) "$@")
  echo "$cpu"
}
median_of() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

# Each round runs every side once, by turns; a row gives the medians of the CPU and the median of the
# rounds' own ratios, so that a moment of other work weighs on both sides of a round alike.
ours=() timg_cpu=() mpv_cpu=() decode=() imported=()
timg_ratio=() mpv_ratio=() decode_ratio=() import_ratio=()
for ((round = 0; round < play_rounds; round++)); do
  oc=$(cpu_on_terminal env CHUNKMOVIE_SCREEN=terminal "$BIN/chunkmovie" play "$clip")
  ours+=("$oc")
  if command -v timg >/dev/null; then
    timg_cpu+=("$(cpu_on_terminal timg -V "$clip")")
    timg_ratio+=("$(ratio "$oc" "${timg_cpu[-1]}")")
  fi
  if command -v mpv >/dev/null; then
    mpv_cpu+=("$(cpu_on_terminal mpv --vo=tct --really-quiet --no-audio --input-terminal=no "$clip")")
    mpv_ratio+=("$(ratio "$oc" "${mpv_cpu[-1]}")")
  fi
  measure ff taskset -c "$cpus" ffmpeg -v error -threads 1 -i "$clip" -f null -
  decode+=("$ff_cpu")
  decode_ratio+=("$(ratio "$oc" "$ff_cpu")")
  measure im taskset -c "$cpus" "$BIN/chunkmovie" import -q "$clip" -o "$WORK/play1080.cmv"
  imported+=("$im_cpu")
  import_ratio+=("$(ratio "$oc" "$im_cpu")")
done
oc=$(median_of "${ours[@]}")
if ((${#timg_cpu[@]} > 0)); then
  row "chunkmovie play vs timg -V, 1080p30 H.264 in a 160x50 terminal: CPU s for 10 s" "$oc" \
    "$(median_of "${timg_cpu[@]}")" "$(median_of "${timg_ratio[@]}")" "<= 1.0"
else
  row "chunkmovie play vs timg -V" "$oc" "-" "-" "skipped: needs timg"
fi
if ((${#mpv_cpu[@]} > 0)); then
  row "chunkmovie play vs mpv --vo=tct, the same clip and terminal: CPU s" "$oc" "$(median_of "${mpv_cpu[@]}")" \
    "$(median_of "${mpv_ratio[@]}")" "<= 0.35"
else
  row "chunkmovie play vs mpv --vo=tct" "$oc" "-" "-" "skipped: needs mpv"
fi
row "chunkmovie play vs ffmpeg -threads 1 decoding the clip alone: CPU s" "$oc" "$(median_of "${decode[@]}")" \
  "$(median_of "${decode_ratio[@]}")" "<= 1.3"
row "chunkmovie play vs chunkmovie import of the same clip (its decoding and sampling): CPU s" "$oc" \
  "$(median_of "${imported[@]}")" "$(median_of "${import_ratio[@]}")" "-"

# The frames dropped to keep the clip's time, as play counts them on the way out.
"$BIN/pty_run" 160 50 8 16 $((clip_seconds + 20)) sh -c \
  "CHUNKMOVIE_SCREEN=terminal exec '$BIN/chunkmovie' play '$clip' 2>'$WORK/play_drops.txt'" >/dev/null
drops=$(sed -n 's/.*play: \([0-9]*\) of \([0-9]*\) frames dropped.*/\1 of \2/p' "$WORK/play_drops.txt")
row "chunkmovie play, 1080p30 at the default size: frames dropped" "${drops:-none counted}" "-" "-" "0"

# Peak memory while a movie of 60000 frames of 80x50 (240 MB) plays for 5 s.
"$BIN/make_movie" "$WORK/long.cmv" 60000 80 50
rss=$( (/usr/bin/time -f '%M' "$BIN/pty_run" 160 50 8 16 5 env CHUNKMOVIE_SCREEN=terminal "$BIN/chunkmovie" play \
  "$WORK/long.cmv" >/dev/null) 2>&1 | tail -1)
row "chunkmovie play of a 60000-frame movie: peak memory (MB)" "$(echo "scale=1; $rss / 1024" | bc -l)" "-" "-" "< 64"
rm -f "$clip" "$WORK/long.cmv" "$WORK/play_drops.txt" "$WORK/play1080.cmv"

# The sound against the pictures, through SDL's disk audio driver (bench/play_sync.py): a clip whose
# picture flashes as its sound beeps, the offset at the start and after a seek of 5 s.
if command -v python3 >/dev/null; then
  read -r _ at_start _ after_seek < <(python3 bench/play_sync.py "$BIN/chunkmovie" "$WORK" 2>/dev/null | tail -1)
  row "chunkmovie play: sound minus picture at the start (ms)" "${at_start:--}" "-" "-" "within 20"
  row "chunkmovie play: sound minus picture after a seek (ms)" "${after_seek:--}" "-" "-" "within 20"
fi
