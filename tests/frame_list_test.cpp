#include "viewer/frame_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/exit_report.h"
#include "tests/fake_platform.h"

namespace {

// Appends `count` frames of `frameBytes` bytes, frame i filled with the byte i.
void AppendFrames(FrameList& list, std::size_t frameBytes, std::size_t count) {
  std::uint8_t* bytes = list.TakeRoomForFrames(frameBytes, count);
  for (std::size_t i = 0; i < count; ++i) {
    std::memset(bytes + i * frameBytes, static_cast<int>((list.Count()) & 0xFF), frameBytes);
    list.Append(LoadedFrame{bytes + i * frameBytes});
  }
}

TEST(FrameList, StartsWithRoomForTenAndGrowsByTen) {
  FrameList list;
  EXPECT_EQ(list.Room(), 10u);
  AppendFrames(list, 1, 10);
  EXPECT_EQ(list.Room(), 10u);
  AppendFrames(list, 1, 1);
  EXPECT_EQ(list.Room(), 20u);
  EXPECT_EQ(list.Count(), 11u);
}

TEST(FrameList, KeepsFramesInOrderAcrossRunsAndMemoryBlocks) {
  // Frames of 255 x 255 bytes in runs of 40 fill more than one memory block.
  constexpr std::size_t frameBytes = 255 * 255;
  FrameList list;
  for (int run = 0; run < 8; ++run) AppendFrames(list, frameBytes, 40);
  ASSERT_GT(list.Count() * frameBytes, FrameMemory::BlockBytes);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    ASSERT_EQ(list[i].Bytes[0], i & 0xFF) << "frame " << i;
    ASSERT_EQ(list[i].Bytes[frameBytes - 1], i & 0xFF) << "frame " << i;
  }
}

// Room reserved for a movie's frames in one piece; frames beyond it (a
// reservation that fell short) still find room and keep their bytes.
TEST(FrameList, FramesBeyondTheReservedRoomFindRoomToo) {
  constexpr std::size_t frameBytes = 255 * 255;
  for (const std::size_t reserved : {std::size_t{40}, std::size_t{100}, std::size_t{320}}) {
    SCOPED_TRACE(std::to_string(reserved) + " frames reserved");
    FrameList list;
    list.ReserveFrames(frameBytes, reserved);
    for (int run = 0; run < 8; ++run) AppendFrames(list, frameBytes, 40);
    for (std::size_t i = 0; i < list.Count(); ++i) {
      ASSERT_EQ(list[i].Bytes[0], i & 0xFF) << "frame " << i;
      ASSERT_EQ(list[i].Bytes[frameBytes - 1], i & 0xFF) << "frame " << i;
    }
  }
}

TEST(FrameList, HoldsSixteenThousandThreeHundredEightyFramesAndNoMore) {
  FakePlatform platform;
  std::size_t held = 0;
  const int code = RunProgram(platform, [&] {
    FrameList list;
    AppendFrames(list, 1, FrameList::MaxFrames);
    held = list.Count();
    AppendFrames(list, 1, 1);
  });
  EXPECT_EQ(held, 16380u);
  EXPECT_EQ(code, 214);
  EXPECT_EQ(platform.console, "\nError 214: Collection overflow error\n");
}

}  // namespace
