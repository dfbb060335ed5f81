#include "chunkmovie/import/part_workers.h"

#include <gtest/gtest.h>
#include <signal.h>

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

TEST(PartWorkers, OnlyTheCallingThreadTakesSignals) {
  // A break handled on a worker could not end the program through the calling thread.
  PartWorkers workers(3);
  std::vector<std::atomic<int>> blocked(static_cast<std::size_t>(workers.Parts()));
  workers.Run([&](int part) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    blocked[static_cast<std::size_t>(part)] = sigismember(&mask, SIGINT) + sigismember(&mask, SIGTERM);
  });
  EXPECT_EQ(blocked[0], 0) << "the calling thread keeps its mask";
  for (int part = 1; part < workers.Parts(); ++part) EXPECT_EQ(blocked[static_cast<std::size_t>(part)], 2) << part;
}

}  // namespace
