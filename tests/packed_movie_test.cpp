#include "lib/formats/packed_movie.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Both group coders give the same bytes, over sizes that end inside a vector
// of four groups and frames that change anywhere from nowhere to everywhere.
TEST(PackedMovie, VectorAndPortableCodersGiveTheSameBytes) {
  if (BestGroupCoder() != GroupCoder::Vector) GTEST_SKIP() << "this processor has no vector coder";
  std::mt19937 random(11);
  for (const std::size_t chunks : {0u, 7u, 8u, 31u, 32u, 33u, 255u, 1000u, 65025u}) {
    FrameDeltaCoder portable(chunks, GroupCoder::Portable), vector(chunks, GroupCoder::Vector);
    std::vector<std::uint8_t> previous(chunks, 0), frame(chunks, 0);
    for (const unsigned changeEvery : {1u, 2u, 3u, 7u, 50u, 1000000u}) {
      SCOPED_TRACE(std::to_string(chunks) + " chunks, 1 in " + std::to_string(changeEvery));
      for (std::uint8_t& chunk : frame) {
        if (random() % changeEvery == 0) chunk = static_cast<std::uint8_t>(random());
      }
      portable.Code(frame.data(), previous.data());
      vector.Code(frame.data(), previous.data());
      EXPECT_EQ(portable.Mask(), vector.Mask());
      ASSERT_EQ(portable.LevelBytes(), vector.LevelBytes());
      EXPECT_TRUE(std::equal(portable.Levels(), portable.Levels() + portable.LevelBytes(), vector.Levels()));
      previous = frame;
    }
  }
}

TEST(PackedMovie, PortableCoderFollowsTheRecordLayout) {
  FrameDeltaCoder coder(9, GroupCoder::Portable);
  const std::uint8_t previous[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t frame[9] = {0, 1, 0, 0, 0, 0, 0, 0x32, 5};  // the ninth chunk is never stored
  coder.Code(frame, previous);
  EXPECT_EQ(coder.Mask(), (std::vector<std::uint8_t>{0x41}));
  ASSERT_EQ(coder.LevelBytes(), 1u);
  EXPECT_EQ(coder.Levels()[0], 0x12);
}

}  // namespace
