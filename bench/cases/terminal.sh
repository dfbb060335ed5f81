# Playing in a terminal: chunkplay in each drawing mode at 70 frames a second
# (/D0 /B0: a new frame at every retrace) on a pseudo-terminal of 160x50 cells
# of 8x16 pixels, against mpv --vo=tct showing the very same 320x200 screens
# as a video at the same rate on a terminal of the same size. Each side runs
# 3 seconds, by turns, 7 pairs; the CPU (user and system, a share of one
# core) and the bytes written per second are the medians of the pairs.
term_seconds=3
term_pairs=7

if ! command -v mpv >/dev/null; then
  row "chunkplay in a 160x50 terminal vs mpv --vo=tct" "-" "-" "-" "skipped: needs mpv"
  return 0 2>/dev/null || exit 0
fi
"$BIN/make_movie" "$WORK/terminal.cmv" 700 80 50
"$BIN/screens_video" "$WORK/terminal.cmv" "$WORK/terminal.y4m"

# on_terminal COMMAND...: "cpu_percent bytes_per_second" of one run.
on_terminal() {
  local cpu ran bytes
  read -r cpu ran bytes < <("$BIN/pty_run" 160 50 8 16 "$term_seconds" "$@")
  echo "$(echo "scale=2; 100 * $cpu / $ran" | bc -l) $(echo "$bytes / $ran" | bc)"
}

median_of() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

for mode in kitty sixel braille blocks; do
  ours_cpu=() ours_bytes=() peer_cpu=() peer_bytes=()
  for ((pair = 0; pair < term_pairs; pair++)); do
    read -r cpu bytes < <(on_terminal env CHUNKMOVIE_SCREEN=terminal CHUNKMOVIE_TERMINAL=$mode \
      "$BIN/chunkplay" "$WORK/terminal.cmv" /D0 /B0)
    ours_cpu+=("$cpu") ours_bytes+=("$bytes")
    read -r cpu bytes < <(on_terminal mpv --vo=tct --really-quiet --no-audio --loop=inf --input-terminal=no \
      "$WORK/terminal.y4m")
    peer_cpu+=("$cpu") peer_bytes+=("$bytes")
  done
  oc=$(median_of "${ours_cpu[@]}") pc=$(median_of "${peer_cpu[@]}")
  ob=$(median_of "${ours_bytes[@]}") pb=$(median_of "${peer_bytes[@]}")
  row "chunkplay $mode, 160x50 terminal, 70 fps, vs mpv --vo=tct: CPU % of a core" "$oc" "$pc" "$(ratio "$oc" "$pc")" "<= 0.3"
  row "chunkplay $mode, 160x50 terminal, 70 fps, vs mpv --vo=tct: bytes per second" "$ob" "$pb" "$(ratio "$ob" "$pb")" "<= 0.3"
  printf -v "term_cpu_$mode" '%s' "$oc"
done
# The default at 160x50 (braille) against the grey half blocks every terminal got before.
row "chunkplay default (braille) vs half blocks, 160x50 terminal, 70 fps: CPU % of a core" "$term_cpu_braille" \
  "$term_cpu_blocks" "$(ratio "$term_cpu_braille" "$term_cpu_blocks")" "<= 0.5"
rm -f "$WORK/terminal.cmv" "$WORK/terminal.y4m"
