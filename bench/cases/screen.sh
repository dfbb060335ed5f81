# The screen: CopyScreen of a chunk-movie frame plus presenting it, per
# backend, against the 14.27 ms of one retrace at 70.086 Hz; for the terminal
# also the bytes written per frame after the first (about a tenth of the
# chunks change from frame to frame) beside the bytes of the whole picture.
retrace_ms=14.27
frames=600

fine_ratio() { echo "scale=4; $1 / $2" | bc -l; }

# screen_case LABEL BACKEND [SIZE] [env...]: one backend's rows.
screen_case() {
  local label=$1 backend=$2 size=${3:-80x24}
  shift 3
  local line
  if ! line=$(env "$@" "$BIN/screen_bench" "$backend" "$frames" "$size" 2>/dev/null); then
    row "screen $label: frame shown (ms)" "unavailable" "$retrace_ms" "" "well under 1"
    return
  fi
  local ms p99 bytes changed full
  ms=$(awk '{print $6}' <<<"$line")
  p99=$(awk '{print $8}' <<<"$line")
  bytes=$(awk '{print $12}' <<<"$line")
  changed=$(awk '{print $4}' <<<"$line")
  full=$(awk '{print $10}' <<<"$line")
  row "screen $label: CopyScreen + present (ms/frame, p99 $p99)" "$ms" "$retrace_ms" "$(fine_ratio "$ms" "$retrace_ms")" "well under 1"
  if [[ $backend == terminal-* ]]; then
    row "screen $label: bytes per frame ($changed chunks changed) vs the full picture" "$bytes" "$full" "$(fine_ratio "$bytes" "$full")" "a fraction"
  fi
}

screen_case "none" none 80x24
screen_case "terminal into /dev/null (80x24)" terminal-null 80x24
screen_case "terminal into a pty 80x24" terminal-pty 80x24
screen_case "terminal into a pty 160x50" terminal-pty 160x50
screen_case "window, offscreen driver" window 80x24 SDL_VIDEODRIVER=offscreen
if command -v xvfb-run >/dev/null; then
  line=$(xvfb-run -a "$BIN/screen_bench" window "$frames" 2>/dev/null || true)
  if [ -n "$line" ]; then
    ms=$(awk '{print $6}' <<<"$line")
    row "screen window under Xvfb: CopyScreen + present (ms/frame, p99 $(awk '{print $8}' <<<"$line"))" "$ms" "$retrace_ms" "$(fine_ratio "$ms" "$retrace_ms")" "well under 1"
  fi
fi
