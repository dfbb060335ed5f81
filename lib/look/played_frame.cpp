#include "lib/look/played_frame.h"

std::uint32_t DelayAfterFrame(const PlayTiming& timing, std::size_t index, std::size_t count) {
  // The rule is chunkmovie.h's, so that players of other programs keep the same time.
  return cm_frame_retraces(index, count, timing.FrameDelay, timing.RepeatDelay) - 1;
}

void DrawPlayedFrame(const ChunkCanvas& canvas, const std::uint8_t* frame, bool fastOutput, std::uint8_t& fastRow) {
  if (!fastOutput) {
    DrawFrame(canvas, frame);
    return;
  }
  DrawFrameRow(canvas, frame, fastRow);
  fastRow = static_cast<std::uint8_t>((fastRow + 1) % ChunkPixels);
}
