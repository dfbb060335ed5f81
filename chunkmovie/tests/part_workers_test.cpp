#include "chunkmovie/part_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(PartWorkers, EveryPartRunsOnceForEveryJob) {
  for (int parts : {1, 2, 4}) {
    PartWorkers workers(parts);
    ASSERT_GE(workers.Parts(), 1);
    ASSERT_LE(workers.Parts(), parts);
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(workers.Parts()));
    constexpr int Jobs = 2000;  // many short jobs: a wake-up lost or a job taken twice shows
    for (int job = 0; job < Jobs; ++job) {
      std::atomic<int> done = 0;
      workers.Run([&](int part) {
        ++runs[static_cast<std::size_t>(part)];
        ++done;
      });
      ASSERT_EQ(done, workers.Parts()) << "Run returns when every part is done; job " << job;
    }
    for (const std::atomic<int>& count : runs) EXPECT_EQ(count, Jobs) << parts << " parts";
  }
}

TEST(PartWorkers, PartsRunAtTheSameTime) {
  // Each part waits for all the others to start: parts run one after another would never end.
  PartWorkers workers(3);
  std::atomic<int> started = 0;
  workers.Run([&](int) {
    ++started;
    while (started < workers.Parts()) {
    }
  });
  EXPECT_EQ(started, workers.Parts());
}

}  // namespace
