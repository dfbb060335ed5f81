# chunkplay: drawing a frame against the retrace period, loading a long movie
# against cat, and playing in a window against ffplay under one display server.

# best_ms RUNS command...: the fastest wall time of RUNS runs in milliseconds, standard input at its end.
best_ms() {
  local runs=$1 best="" start end took
  shift
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    took=$(echo "($end - $start) * 1000" | bc -l)
    if [ -z "$best" ] || (($(echo "$took < $best" | bc -l))); then best=$took; fi
  done
  printf '%.1f' "$best"
}

# --- drawing: RenderFrame and RenderFrameFast of an 80 x 50 frame, with the whole-screen copy
retrace_ns=$(echo "1000000000 / 70.086" | bc)
read -r full_ns fast_ns < <("$BIN/render_frame" 20000)
percent() { echo "scale=3; 100 * $1 / $retrace_ns" | bc -l; }
row "RenderFrame + CopyScreen 80x50 (ns per frame) vs retrace period" "$full_ns" "$retrace_ns" "$(percent "$full_ns")%" "well under 1%"
row "RenderFrameFast + CopyScreen 80x50 (ns per frame) vs retrace period" "$fast_ns" "$retrace_ns" "$(percent "$fast_ns")%" "well under 1%"

# --- loading: a 16380-frame 80 x 50 movie into memory, headless, ending at once on the ended input
movie="$WORK/long.cmv"
"$BIN/make_movie" "$movie" 16380 80 50
cat "$movie" >/dev/null  # both start from the page cache
# grep reads to the end: with -q it would stop at "Done" and the viewer's last
# line would then meet a closed pipe, failing the pipeline now and then.
if ! CHUNKMOVIE_SCREEN=none "$BIN/chunkplay" "$movie" </dev/null | grep "Done" >/dev/null; then
  echo "chunkplay did not load $movie" >&2
  exit 1
fi
cat_ms=$(best_ms 20 cat "$movie")
load_ms=$(best_ms 20 env CHUNKMOVIE_SCREEN=none "$BIN/chunkplay" "$movie")
size_mb=$(($(stat -c %s "$movie") / 1000000))
row "chunkplay loading 16380 frames, ${size_mb} MB, vs cat (wall ms)" "$load_ms" "$cat_ms" "$(ratio "$load_ms" "$cat_ms")" "<= 2"
rm -f "$movie"

# --- memory: a movie of the most frames of the largest size (about 1 GB), headless, against the file's size
movie="$WORK/giga.cmv"
"$BIN/make_movie" "$movie" 16380 255 255
cat "$movie" >/dev/null
measure giga env CHUNKMOVIE_SCREEN=none "$BIN/chunkplay" "$movie"
file_kib=$(($(stat -c %s "$movie") / 1024))
row "chunkplay peak memory for a $(($(stat -c %s "$movie") / 1000000)) MB movie vs the file's size (KiB)" "$giga_rss" \
  "$file_kib" "file + $(echo "scale=1; ($giga_rss - $file_kib) / 1024" | bc -l) MiB" "file + 4 MB at most"
rm -f "$movie"

# --- playing in a window: CPU time against ffplay showing a 320x200 video at the same rate
# (/D1 /B0: every frame stays two retraces, 35.043 frames a second), side by side under one Xvfb.
window_note=""
if ! command -v xvfb-run >/dev/null || ! command -v ffplay >/dev/null || ! command -v ffmpeg >/dev/null ||
  ! command -v xwininfo >/dev/null; then
  window_note="skipped: needs xvfb-run, ffmpeg, ffplay and xwininfo"
else
  "$BIN/make_movie" "$WORK/play.cmv" 700 80 50
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=320x200:rate=70086/2000" -t 20 -pix_fmt yuv420p \
    -c:v libx264 "$WORK/play.mkv"
  cat >"$WORK/window_cpu.sh" <<'INNER'
#!/usr/bin/env bash
# Runs inside xvfb-run: prints "ours peer" CPU percent, or "skip <why>".
set -u
bin=$1 work=$2 seconds=$3
tick=$(getconf CLK_TCK)
cpu_ticks() { local line rest; read -r line <"/proc/$1/stat" || return 1; rest=${line##*) }; set -- $rest; echo $((${12} + ${13})); }
# The largest top-level window: "width height".
largest_window() {
  xwininfo -root -children 2>/dev/null | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' |
    awk -Fx '{ split($2, h, "+"); if ($1 * h[1] > best) { best = $1 * h[1]; size = $1 " " h[1] } } END { print size }'
}
# Standard input that never ends and never brings a key.
mkfifo "$work/no_keys"
exec 3<>"$work/no_keys"
CHUNKMOVIE_SCREEN=window "$bin/chunkplay" "$work/play.cmv" /D1 /B0 <&3 >/dev/null 2>&1 &
ours=$!
sleep 2
size=$(largest_window)
if ! kill -0 "$ours" 2>/dev/null || [ -z "$size" ]; then
  kill "$ours" 2>/dev/null
  wait 2>/dev/null
  echo "skip chunkplay opened no window (no window backend in this build)"
  exit 0
fi
read -r width height <<<"$size"
ffplay -loglevel quiet -an -loop 0 -x "$width" -y "$height" "$work/play.mkv" >/dev/null 2>&1 </dev/null &
peer=$!
sleep 2
if ! kill -0 "$peer" 2>/dev/null; then
  kill "$ours" 2>/dev/null
  echo "skip ffplay did not start"
  exit 0
fi
ours_start=$(cpu_ticks "$ours") peer_start=$(cpu_ticks "$peer")
sleep "$seconds"
ours_end=$(cpu_ticks "$ours") peer_end=$(cpu_ticks "$peer")
kill "$ours" "$peer" 2>/dev/null
wait 2>/dev/null
exec 3>&-
rm -f "$work/no_keys"
percent() { echo "scale=2; 100 * $1 / ($seconds * $tick)" | bc -l; }
echo "$(percent $((ours_end - ours_start))) $(percent $((peer_end - peer_start))) ${width}x${height}"
INNER
  chmod +x "$WORK/window_cpu.sh"
  result=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/window_cpu.sh" "$BIN" "$WORK" 10 2>/dev/null || echo "skip xvfb-run failed")
  if [[ $result == skip* ]]; then
    window_note=${result#skip }
  else
    read -r ours_cpu peer_cpu window_size <<<"$result"
    row "chunkplay window ${window_size} at 35 fps vs ffplay, CPU % (Xvfb)" "$ours_cpu" "$peer_cpu" \
      "$(ratio "$ours_cpu" "$peer_cpu")" "<= 0.5"
  fi
  rm -f "$WORK/play.cmv" "$WORK/play.mkv"
fi
if [ -n "$window_note" ]; then
  row "chunkplay window at 35 fps vs ffplay, CPU % (Xvfb)" "-" "-" "-" "<= 0.5; $window_note"
fi

# --- start to the first picture in a window (Xvfb), against the least SDL2 program that shows one
# picture (bench/window_peer.cpp); both end at their first picture to the display server
# (bench/first_picture.cpp, loaded ahead of them), by turns, median of 9 pairs.
if ! command -v xvfb-run >/dev/null || [ ! -x "$BIN/window_peer" ]; then
  row "chunkplay start to first picture in a window vs the least SDL2 program (ms, Xvfb)" "-" "-" "-" \
    "<= 1.2; skipped: needs xvfb-run and SDL2"
else
  "$BIN/make_movie" "$WORK/one.cmv" 1 80 50
  cat >"$WORK/first_picture.sh" <<'INNER'
#!/usr/bin/env bash
# Runs inside xvfb-run: prints "ours peer ratio" (seconds, seconds, median ratio of the pairs).
source "$1/bench/common.sh"
paired 9 first "CHUNKMOVIE_SCREEN=window LD_PRELOAD='$BIN/libfirst_picture.so' '$BIN/chunkplay' '$WORK/one.cmv'" \
  "LD_PRELOAD='$BIN/libfirst_picture.so' '$BIN/window_peer'"
echo "$first_ours $first_peer $first_ratio"
INNER
  chmod +x "$WORK/first_picture.sh"
  read -r first_ours first_peer first_ratio < <(xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/first_picture.sh" "$root")
  ms() { printf '%.1f' "$(echo "$1 * 1000" | bc -l)"; }
  row "chunkplay start to first picture in a window vs the least SDL2 program (ms, Xvfb, median of 9 pairs)" \
    "$(ms "$first_ours")" "$(ms "$first_peer")" "$first_ratio" "<= 1.2"
  rm -f "$WORK/one.cmv" "$WORK/first_picture.sh"
fi
