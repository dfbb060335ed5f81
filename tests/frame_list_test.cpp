#include "viewer/frame_list.h"

#include <gtest/gtest.h>

#include "lib/exit_report.h"
#include "tests/fake_platform.h"

namespace {

TEST(FrameList, StartsWithRoomForTenAndGrowsByTen) {
  FrameList list;
  EXPECT_EQ(list.Room(), 10u);
  for (int i = 0; i < 10; ++i) list.Append(LoadedFrame(1));
  EXPECT_EQ(list.Room(), 10u);
  list.Append(LoadedFrame(1));
  EXPECT_EQ(list.Room(), 20u);
  EXPECT_EQ(list.Count(), 11u);
}

TEST(FrameList, KeepsFramesInOrder) {
  FrameList list;
  for (std::uint8_t i = 0; i < 25; ++i) {
    LoadedFrame frame(1);
    frame.Bytes()[0] = i;
    list.Append(std::move(frame));
  }
  for (std::uint8_t i = 0; i < 25; ++i) EXPECT_EQ(list[i].Bytes()[0], i);
}

TEST(FrameList, HoldsSixteenThousandThreeHundredEightyFramesAndNoMore) {
  FakePlatform platform;
  std::size_t held = 0;
  const int code = RunProgram(platform, [&] {
    FrameList list;
    for (std::size_t i = 0; i < FrameList::MaxFrames; ++i) list.Append(LoadedFrame(1));
    held = list.Count();
    list.Append(LoadedFrame(1));
  });
  EXPECT_EQ(held, 16380u);
  EXPECT_EQ(code, 214);
  EXPECT_EQ(platform.console, "\nError 214: Collection overflow error\n");
}

}  // namespace
