#include "lib/look/played_frame.h"

std::uint32_t DelayAfterFrame(const PlayTiming& timing, std::size_t index, std::size_t count) {
  const bool lastOfPass = index + 1 == count;
  return std::uint32_t{timing.FrameDelay} + (lastOfPass ? timing.RepeatDelay : 0u);
}

void DrawPlayedFrame(const ChunkCanvas& canvas, const std::uint8_t* frame, bool fastOutput, std::uint8_t& fastRow) {
  if (!fastOutput) {
    DrawFrame(canvas, frame);
    return;
  }
  DrawFrameRow(canvas, frame, fastRow);
  fastRow = static_cast<std::uint8_t>((fastRow + 1) % ChunkPixels);
}
