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
// That is also the rule for a movie's play time, which the tools that make
// and describe movies state.

#include <cstddef>
#include <cstdint>

#include "lib/look/chunk_renderer.h"

struct PlayTiming {
  std::uint16_t FrameDelay = CM_FRAME_DELAY;    // retraces waited after every frame
  std::uint16_t RepeatDelay = CM_REPEAT_DELAY;  // retraces waited after the last frame of a pass
};

// The player's screen refreshes this many times a second.
inline constexpr double RetracesPerSecond = CM_RETRACE_HZ;

// The most frames the player holds: a longer movie ends it with error 214.
inline constexpr std::size_t MostPlayedFrames = 16380;

// The retraces waited after frame `index` of a pass of `count` frames.
std::uint32_t DelayAfterFrame(const PlayTiming& timing, std::size_t index, std::size_t count);

// The retraces frame `index` of `count` stays on the screen: the one it is shown at, then its delay.
inline std::uint32_t RetracesShown(const PlayTiming& timing, std::size_t index, std::size_t count) {
  return 1 + DelayAfterFrame(timing, index, count);
}

// The retraces one pass of `count` frames lasts: every frame its
// RetracesShown, that is count x (FrameDelay + 1) + RepeatDelay; an empty
// movie waits the repeat delay alone.
inline std::uint64_t PassRetraces(const PlayTiming& timing, std::uint64_t count) {
  return count * (std::uint64_t{timing.FrameDelay} + 1) + timing.RepeatDelay;
}

inline double PassSeconds(const PlayTiming& timing, std::uint64_t count) {
  return static_cast<double>(PassRetraces(timing, count)) / RetracesPerSecond;
}

// Draws a frame into the canvas's buffer as the play loop does: the whole
// frame, or with fast output only pattern row `fastRow`, which then moves on
// to the next row (0 to 3 and round again; it is never reset, not even
// between passes).
void DrawPlayedFrame(const ChunkCanvas& canvas, const std::uint8_t* frame, bool fastOutput, std::uint8_t& fastRow);
