# Workloads of real sizes, side by side with what a user would run instead,
# by turns (median of paired runs), wall and processor time beside each other:
# - import of H.264 at 1080p and 2160p against ffmpeg's decode, rate change,
#   area scaling and grey (area is the fair twin of a mean), on 6 processors;
# - chunkmovie's start where no picture is coded, against cat;
# - deltapress of 16,000 frames of 80x50 into a file against the floor of
#   reading the movie and writing the PMV, on 6 processors and on 2;
# - the reads export makes of a long movie.
# The footage is opencv-doc's sample videos scaled up: vtest (a street, still
# camera) and Megamind (animation, busier), ffmpeg's test picture where they
# are not installed. REAL_SECONDS sets the length of the 1080p clips (default
# "10 30") and REAL_4K_SECONDS that of the 2160p ones (default 20).
if ! command -v ffmpeg >/dev/null || [ ! -x "$BIN/chunkmovie" ]; then
  row "real sizes" "" "ffmpeg or chunkmovie missing" "" ""
else
  six=$(first_processors 6)
  two=$(echo "$six" | cut -d, -f1,2)
  samples=/usr/share/doc/opencv-doc/examples/data
  make_clip() {  # make_clip FOOTAGE SIZE SECONDS FILE
    if [ -r "$samples/$1.avi" ]; then
      ffmpeg -v error -y -stream_loop -1 -i "$samples/$1.avi" -t "$3" -vf "scale=$2:flags=bicubic" -an -c:v libx264 \
        -preset veryfast -pix_fmt yuv420p "$4"
    else
      ffmpeg -v error -y -f lavfi -i "testsrc2=s=$2:d=$3:r=30" -c:v libx264 -preset veryfast -pix_fmt yuv420p "$4"
    fi
    cat "$4" >/dev/null
  }
  to_grey="-vf fps=35.043,scale=80:50:flags=area,format=gray -f rawvideo -y /dev/null"
  import_row() {  # import_row FOOTAGE SIZE SECONDS RUNS [OPTIONS]
    make_clip "$1" "$2" "$3" "$WORK/real.mp4"
    paired "$4" real "taskset -c $six '$BIN/chunkmovie' import -q '$WORK/real.mp4' ${5:-} -o '$WORK/real.cmv'" \
      "taskset -c $six ffmpeg -v error -i '$WORK/real.mp4' $to_grey"
    row "import $3 s of $2 H.264 ($1${5:+, $5}) vs ffmpeg to 80x50 grey, area (wall s, median of $4 pairs, 6 processors)" \
      "$real_ours" "$real_peer" "$real_ratio" "<= 1.0 (CPU s: $real_cpu_ours vs $real_cpu_peer, $real_cpu_ratio; goal <= 1.1)"
  }
  for seconds in ${REAL_SECONDS:-10 30}; do import_row vtest 1920x1080 "$seconds" 5; done
  import_row vtest 3840x2160 "${REAL_4K_SECONDS:-20}" 3
  import_row vtest 3840x2160 "${REAL_4K_SECONDS:-20}" 3 "--look linear"
  longest=${REAL_SECONDS:-10 30}
  import_row Megamind 1920x1080 "${longest##* }" 5
  import_row Megamind 3840x2160 "${REAL_4K_SECONDS:-20}" 3
  rm -f "$WORK/real.mp4" "$WORK/real.cmv"

  # The start where no picture is decoded or encoded.
  "$BIN/make_movie" "$WORK/start.cmv" 100 80 50
  best_of 30 version "$BIN/chunkmovie" --version
  best_of 30 info "$BIN/chunkmovie" info "$WORK/start.cmv"
  best_of 30 cat cat "$WORK/start.cmv"
  row "chunkmovie --version vs cat (wall ms, median of 30)" "$(echo "1000 * $version_median" | bc -l | cut -c1-5)" \
    "$(echo "1000 * $cat_median" | bc -l | cut -c1-5)" "$(ratio "$version_median" "$cat_median")" \
    "<= 10 ms, <= 16 MB (peak $((version_rss / 1024)) MB)"
  row "chunkmovie info of a CMV vs cat (wall ms, median of 30)" "$(echo "1000 * $info_median" | bc -l | cut -c1-5)" \
    "$(echo "1000 * $cat_median" | bc -l | cut -c1-5)" "$(ratio "$info_median" "$cat_median")" \
    "<= 10 ms, <= 16 MB (peak $((info_rss / 1024)) MB)"
  rm -f "$WORK/start.cmv"

  # deltapress on many small frames, the floor being the movie read once and a file of the PMV's size written.
  movie="$WORK/many.cmv"
  "$BIN/make_movie" "$movie" 16000 80 50
  "$BIN/deltapress" "$movie" "$WORK/floor.pmv" >/dev/null
  for cores in "$six" "$two"; do
    paired 11 many "taskset -c $cores '$BIN/deltapress' '$movie' '$WORK/many.pmv'" \
      "taskset -c $cores cat '$movie' >/dev/null; taskset -c $cores cat '$WORK/floor.pmv' >'$WORK/copy'"
    row "deltapress 16000 frames of 80x50 into a file vs the floor (wall s, median of 11 pairs, processors $cores)" \
      "$many_ours" "$many_peer" "$many_ratio" "<= 1.0 (CPU s: $many_cpu_ours vs $many_cpu_peer, $many_cpu_ratio)"
  done
  if command -v strace >/dev/null; then
    preads=$(strace -f -c -e trace=pread64 "$BIN/deltapress" "$movie" "$WORK/many.pmv" 2>&1 >/dev/null |
      awk '/pread64/ {print $4}')
    reads=$(strace -c -e trace=read "$BIN/chunkmovie" export "$movie" --scale 1 -q -o "$WORK/many.gif" 2>&1 |
      awk '$NF == "read" {print $4}')
    row "system calls reading 16000 frames: deltapress's pread64, export's read" "${preads:-0} and ${reads:-0}" \
      "" "" "large pieces (were 16,004 and 16,150)"
  fi
  rm -f "$movie" "$WORK/floor.pmv" "$WORK/many.pmv" "$WORK/copy" "$WORK/many.gif"
fi
