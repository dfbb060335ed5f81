/*
 * Checks how many processors the worker code considers usable and how its threads treat signals.
 * The quota tests build a small imitation of the proc and cgroup trees in a scratch directory and
 * pass its root to UsableProcessorsUnder, so the machine's own limits play no part. The affinity
 * and signal tests work on the real process instead, and the affinity test has to restore what it
 * changes.
 */
#include "lib/worker_threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace {

// Creates the parent directories first, because opening a file for writing does not.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// With a null set pthread_sigmask changes nothing and only reports the calling thread's mask, so
// the answer depends on the thread that asks.
bool TakesSignals() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 0 && sigismember(&mask, SIGTERM) == 0 && sigismember(&mask, SIGHUP) == 0;
}

// The mounts of a machine with both cgroup versions, as a systemd host or a container has them.
const char* const HybridMounts =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// Each line holds a number, the controllers and the group's path; the line with 0 and no
// controllers is the version 2 group.
const char* const HybridGroups = "4:memory:/job\n3:cpuset:/\n2:cpu,cpuacct:/job/step\n0::/job/step\n";

// Allowed is the processor count handed in, Usable the count expected back.
struct QuotaCase {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Files;  // below the cgroup mounts
  unsigned Allowed;
  unsigned Usable;
};

// A quota is worth quota divided by period, rounded up: 150000 of 100000 gives 2. The smallest of
// these and Allowed wins: 50000 of 10000 is 5, which beats the 7 of the version 2 file. Unreadable
// values and a zero period set no limit.
TEST(UsableProcessors, TheAffinityMaskLoweredByTheTightestQuotaOfTheGroupAndThoseAboveIt) {
  const std::vector<QuotaCase> cases = {
      {"no control group files", {}, 15, 15},
      {"v2 without a quota", {{"unified/job/step/cpu.max", "max 100000\n"}}, 15, 15},
      {"v2, two processors' worth", {{"unified/job/step/cpu.max", "200000 100000\n"}}, 15, 2},
      {"v2, a share of a processor rounds up", {{"unified/job/step/cpu.max", "150000 100000\n"}}, 15, 2},
      {"v2, less than one", {{"unified/job/step/cpu.max", "10000 100000\n"}}, 15, 1},
      {"v2, a quota above the mask", {{"unified/job/step/cpu.max", "3200000 100000\n"}}, 2, 2},
      {"v2, the group above is tighter",
       {{"unified/job/step/cpu.max", "800000 100000\n"}, {"unified/job/cpu.max", "300000 100000\n"}},
       15,
       3},
      {"v2, unreadable", {{"unified/job/step/cpu.max", "lots\n"}}, 15, 15},
      {"v1 without a quota",
       {{"cpu,cpuacct/job/step/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/job/step/cpu.cfs_period_us", "100000\n"}},
       15,
       15},
      {"v1, four processors' worth",
       {{"cpu,cpuacct/job/step/cpu.cfs_quota_us", "400000\n"}, {"cpu,cpuacct/job/step/cpu.cfs_period_us", "100000\n"}},
       15,
       4},
      {"v1 and v2: the tighter",
       {{"cpu,cpuacct/job/cpu.cfs_quota_us", "50000\n"},
        {"cpu,cpuacct/job/cpu.cfs_period_us", "10000\n"},
        {"unified/job/step/cpu.max", "700000 100000\n"}},
       15,
       5},
      {"v1, a zero period",
       {{"cpu,cpuacct/job/step/cpu.cfs_quota_us", "400000\n"}, {"cpu,cpuacct/job/step/cpu.cfs_period_us", "0\n"}},
       15,
       15},
  };
  for (const QuotaCase& test : cases) {
    // A new directory for each case, so no quota file of an earlier one is still there.
    const ScratchDir scratch;
    const std::filesystem::path& root = scratch.Root();
    WriteText(root / "proc/self/mountinfo", HybridMounts);
    WriteText(root / "proc/self/cgroup", HybridGroups);
    for (const auto& [name, text] : test.Files) WriteText(root / "sys/fs/cgroup" / name, text);
    EXPECT_EQ(UsableProcessorsUnder(root, test.Allowed), test.Usable) << test.Name;
  }
}

// The version 1 mount has the group's own path as its root, so its files lie directly at the mount
// point and not below docker/abc. Its quota of 200000 per 100000 gives 2, while the version 2 file
// sets none.
TEST(UsableProcessors, AContainerWhoseMountShowsItsOwnGroupAtTheTop) {
  const ScratchDir scratch;
  const std::filesystem::path& root = scratch.Root();
  WriteText(root / "proc/self/mountinfo",
            "30 20 0:26 / /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n"
            "40 20 0:27 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n");
  WriteText(root / "proc/self/cgroup", "5:cpu:/docker/abc\n0::/\n");
  WriteText(root / "sys/fs/cgroup/cpu.max", "max 100000\n");
  WriteText(root / "sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n");
  WriteText(root / "sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(UsableProcessorsUnder(root, 15), 2u);
}

TEST(UsableProcessors, FollowsTheAffinityMaskAsTasksetSetsIt) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  // Picks a processor the thread may already use, since asking for one outside its allowed set
  // could fail.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned usable = UsableProcessors();
  const unsigned capped = WorkerCount(4);
  // The mask is put back before the checks, so the last two calls and later tests run with the
  // full set.
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(usable, 1u);
  EXPECT_EQ(capped, 1u);
  EXPECT_LE(WorkerCount(2), 2u);
  EXPECT_GE(WorkerCount(0), 1u);
}

TEST(StartWorker, TheThreadTakesNoSignalsAndTheCallerKeepsItsOwn) {
  // If the caller blocked these signals itself, the worker's mask would prove nothing.
  ASSERT_TRUE(TakesSignals());
  // Starts as true, so the test also fails if the worker never runs its body.
  bool workerTakes = true;
  std::thread worker = StartWorker([&] { workerTakes = TakesSignals(); });
  worker.join();
  EXPECT_FALSE(workerTakes);
  EXPECT_TRUE(TakesSignals());
  // The same holds for a task that takes an argument and returns its result through a future.
  std::future<bool> task = StartWorkerTask([](int) { return TakesSignals(); }, 1);
  EXPECT_FALSE(task.get());
  EXPECT_TRUE(TakesSignals());
}

}  // namespace
