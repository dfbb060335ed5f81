/*
 * Gives numbered frames to a FrameHandOff and checks what its sink receives. A frame's means carry
 * its number, so a lost, swapped or overwritten frame shows up as a wrong value. One test compares
 * the whole sequence after Finish; the other makes the sink throw and expects the giver to catch
 * that error.
 */
#include "chunkmovie/import/frame_hand_off.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A frame of 2x1 chunks whose means are n and -n.
struct Numbered {
  explicit Numbered(int n) : Means{static_cast<float>(n), static_cast<float>(-n)} {}
  // The frame only points into Means, so this object must outlive each use of it.
  ImportFrame Frame() const {
    ImportFrame frame{Means.data(), Placement{}, false, false};
    frame.Place.Columns = 2;
    frame.Place.Rows = 1;
    // True for 0, 7, 14 and so on, which the first test recomputes from n.
    frame.FirstOfInput = static_cast<int>(Means[0]) % 7 == 0;
    return frame;
  }
  std::vector<float> Means;
};

TEST(FrameHandOff, EveryFrameReachesTheSinkInOrderAsItWasGiven) {
  std::vector<float> seen;
  std::vector<bool> first;
  FrameHandOff handOff([&](const ImportFrame& frame) {
    // A slow sink now and then, so frames wait for it and the giver waits in turn.
    if (seen.size() % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seen.insert(seen.end(), frame.Means, frame.Means + 2);
    first.push_back(frame.FirstOfInput);
  });
  constexpr int Frames = 500;
  Numbered buffer(0);
  for (int n = 0; n < Frames; ++n) {
    buffer = Numbered(n);
    handOff.Give(buffer.Frame());
    buffer.Means.assign({1e9f, 1e9f});  // the giver reuses its means at once, as a sampler does
  }
  handOff.Finish();
  ASSERT_EQ(seen.size(), 2u * Frames) << "Finish returns when the sink has taken every frame";
  for (int n = 0; n < Frames; ++n) {
    // Two means a frame: frame 3 lies at 6 and 7, as 3 and -3.
    EXPECT_EQ(seen[2 * static_cast<std::size_t>(n)], static_cast<float>(n));
    EXPECT_EQ(seen[2 * static_cast<std::size_t>(n) + 1], static_cast<float>(-n));
    EXPECT_EQ(first[static_cast<std::size_t>(n)], n % 7 == 0) << n;
  }
}

TEST(FrameHandOff, TheSinksFailureIsRaisedToTheGiverAndNoLaterFrameIsTaken) {
  for (const int failing : {0, 3, 40}) {
    int taken = 0;
    FrameHandOff handOff([&](const ImportFrame& frame) {
      // Throws before the count goes up, so failing at 3 leaves taken at 3 (frames 0, 1 and 2).
      if (static_cast<int>(frame.Means[0]) == failing) throw std::runtime_error("disk full");
      ++taken;
    });
    std::string raised;
    try {
      // The error may come out of any Give or of Finish; either lands in the catch.
      for (int n = 0; n < 1000; ++n) {
        const Numbered frame(n);
        handOff.Give(frame.Frame());
      }
      handOff.Finish();
    } catch (const std::runtime_error& failure) {
      raised = failure.what();
    }
    EXPECT_EQ(raised, "disk full") << "failing at frame " << failing;
    EXPECT_EQ(taken, failing) << "the frames before the failing one, and none after it";
  }
}

}  // namespace
