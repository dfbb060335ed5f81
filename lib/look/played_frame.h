#pragma once
// What the play loop does with each frame of a pass: how the frame is drawn
// and how many retraces it stays on the screen. The viewer plays by these
// rules and the exporter writes by them, so an exported movie is the movie
// as played.
//
// A frame is shown at a retrace and then waits the frame delay; after the
// last frame of a pass the repeat delay follows. When drawing takes less than
// a retrace, a frame therefore stays on the screen for FrameDelay + 1
// retraces and the last one of a pass for FrameDelay + RepeatDelay + 1.

#include <cstddef>
#include <cstdint>

#include "lib/look/chunk_renderer.h"

struct PlayTiming {
  std::uint16_t FrameDelay = 1;    // retraces waited after every frame
  std::uint16_t RepeatDelay = 10;  // retraces waited after the last frame of a pass
};

// The retraces waited after frame `index` of a pass of `count` frames.
std::uint32_t DelayAfterFrame(const PlayTiming& timing, std::size_t index, std::size_t count);

// The retraces frame `index` of `count` stays on the screen: the one it is shown at, then its delay.
inline std::uint32_t RetracesShown(const PlayTiming& timing, std::size_t index, std::size_t count) {
  return 1 + DelayAfterFrame(timing, index, count);
}

// Draws a frame into the canvas's buffer as the play loop does: the whole
// frame, or with fast output only pattern row `fastRow`, which then moves on
// to the next row (0 to 3 and round again; it is never reset, not even
// between passes).
void DrawPlayedFrame(const ChunkCanvas& canvas, const std::uint8_t* frame, bool fastOutput, std::uint8_t& fastRow);
