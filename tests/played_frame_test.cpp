#include "lib/look/played_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

struct ShownCase {
  PlayTiming Timing;
  std::size_t Index;
  std::size_t Count;
  std::uint32_t Retraces;
};

TEST(PlayedFrame, AFrameStaysItsRetraceAndItsDelayAndTheLastOfAPassTheRepeatDelayToo) {
  const ShownCase cases[] = {
      {{1, 10}, 0, 3, 2},              // the defaults: two retraces a frame
      {{1, 10}, 2, 3, 12},             // and twelve for the last one
      {{0, 0}, 0, 1, 1},               // no delays: one retrace
      {{3, 0}, 4, 5, 4},               // no repeat delay
      {{65535, 65535}, 0, 1, 131071},  // the largest delays add up without wrapping
      {{2, 7}, 0, 1, 10},              // a movie of one frame: every frame is the last
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(RetracesShown(c.Timing, c.Index, c.Count), c.Retraces)
        << "delay " << c.Timing.FrameDelay << ", repeat " << c.Timing.RepeatDelay << ", frame " << c.Index << " of "
        << c.Count;
  }
}

TEST(PlayedFrame, APassLastsTheRetracesOfItsFramesAndAnEmptyOneTheRepeatDelay) {
  const PlayTiming timings[] = {{1, 10}, {0, 0}, {3, 0}, {65535, 65535}};
  for (const PlayTiming& timing : timings) {
    for (const std::size_t count : {0u, 1u, 2u, 571u}) {
      std::uint64_t retraces = count == 0 ? timing.RepeatDelay : 0;
      for (std::size_t index = 0; index < count; ++index) retraces += RetracesShown(timing, index, count);
      EXPECT_EQ(PassRetraces(timing, count), retraces) << count << " frames";
    }
  }
  // The viewer's defaults: 571 frames of two retraces and ten more, at 70.086 Hz.
  EXPECT_NEAR(PassSeconds({}, 571), 1152 / 70.086, 1e-9);
}

// The rows of chunk (0, 0) that are white after drawing an all-white 1x1 frame.
std::array<bool, 4> WhiteRows(const std::array<std::uint8_t, 64000>& screen) {
  return {screen[0] == 0xFF, screen[320] == 0xFF, screen[640] == 0xFF, screen[960] == 0xFF};
}

TEST(PlayedFrame, FastOutputDrawsOneRowAndMovesOnRoundTheFourRows) {
  std::array<std::uint8_t, 64000> screen{};
  const std::uint8_t white[1] = {15};
  const ChunkCanvas canvas{1, 1, &DitherChunks, screen.data()};
  std::uint8_t fastRow = 3;
  DrawPlayedFrame(canvas, white, true, fastRow);
  EXPECT_EQ(WhiteRows(screen), (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(fastRow, 0);
  DrawPlayedFrame(canvas, white, true, fastRow);
  EXPECT_EQ(WhiteRows(screen), (std::array<bool, 4>{true, false, false, true}));
  EXPECT_EQ(fastRow, 1);
}

TEST(PlayedFrame, WithoutFastOutputTheWholeFrameIsDrawnAndTheRowStays) {
  std::array<std::uint8_t, 64000> screen{};
  const std::uint8_t white[1] = {15};
  std::uint8_t fastRow = 2;
  DrawPlayedFrame(ChunkCanvas{1, 1, &DitherChunks, screen.data()}, white, false, fastRow);
  EXPECT_EQ(WhiteRows(screen), (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(fastRow, 2);
}

}  // namespace
