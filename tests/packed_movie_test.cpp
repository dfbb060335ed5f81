#include "lib/formats/packed_movie.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The coders this processor runs besides the portable one.
std::vector<GroupCoder> FastCoders() {
  std::vector<GroupCoder> coders;
  for (const GroupCoder coder : {GroupCoder::Vector, GroupCoder::Wide}) {
    if (RunsCoder(coder)) coders.push_back(coder);
  }
  return coders;
}

// Every coder gives the portable coder's bytes, over sizes that end inside a
// vector of four or of eight groups and frames that change anywhere from
// nowhere to everywhere.
TEST(PackedMovie, EveryCoderGivesThePortableCodersBytes) {
  if (FastCoders().empty()) GTEST_SKIP() << "this processor runs only the portable coder";
  for (const GroupCoder coder : FastCoders()) {
    std::mt19937 random(11);
    for (const std::size_t chunks : {0u, 7u, 8u, 31u, 32u, 33u, 63u, 64u, 72u, 100u, 255u, 1000u, 4000u, 65025u}) {
      FrameDeltaCoder portable(chunks, GroupCoder::Portable), fast(chunks, coder);
      std::vector<std::uint8_t> previous(chunks, 0), frame(chunks, 0);
      for (const unsigned changeEvery : {1u, 2u, 3u, 7u, 50u, 1000000u}) {
        SCOPED_TRACE("coder " + std::to_string(static_cast<int>(coder)) + ", " + std::to_string(chunks) +
                     " chunks, 1 in " + std::to_string(changeEvery));
        for (std::uint8_t& chunk : frame) {
          if (random() % changeEvery == 0) chunk = static_cast<std::uint8_t>(random());
        }
        portable.Code(frame.data(), previous.data());
        fast.Code(frame.data(), previous.data());
        EXPECT_EQ(portable.Mask(), fast.Mask());
        ASSERT_EQ(portable.LevelBytes(), fast.LevelBytes());
        EXPECT_TRUE(std::equal(portable.Levels(), portable.Levels() + portable.LevelBytes(), fast.Levels()));
        previous = frame;
      }
    }
  }
}

// A frame that ends where readable memory ends is coded without a read past
// it: the vector coders load their last groups short.
TEST(PackedMovie, CodersReadNothingPastTheFrame) {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(::mprotect(static_cast<std::uint8_t*>(pages) + page, page, PROT_NONE), 0);
  std::vector<GroupCoder> coders = FastCoders();
  coders.push_back(GroupCoder::Portable);
  for (const GroupCoder coder : coders) {
    for (const std::size_t chunks : {8u, 72u, 104u, 4000u}) {
      SCOPED_TRACE("coder " + std::to_string(static_cast<int>(coder)) + ", " + std::to_string(chunks) + " chunks");
      std::uint8_t* frame = static_cast<std::uint8_t*>(pages) + page - chunks;  // its last byte the page's last
      std::fill_n(frame, chunks, std::uint8_t{5});
      const std::vector<std::uint8_t> previous(chunks, 5);
      frame[chunks - 1] = 9;
      FrameDeltaCoder fast(chunks, coder);
      fast.Code(frame, previous.data());
      fast.Code(previous.data(), frame);
      EXPECT_EQ(fast.Mask().back(), 0x01);
      ASSERT_EQ(fast.LevelBytes(), 1u);
      EXPECT_EQ(fast.Levels()[0], 0x50);
    }
  }
  ::munmap(pages, 2 * page);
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
