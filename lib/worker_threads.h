#pragma once
// The one place that starts worker threads and says how many are worth it.
//
// Worker threads take no signals. A break (Ctrl-C, SIGTERM, SIGHUP) is
// delivered to the main thread only: there the file layer retries a call the
// signal interrupted and polls for the break, which ends the program through
// the exit report. A worker cannot end the program that way, so it must never
// see the signal, nor have a read or write cut short by one.
//
// How many processors a process can keep busy is not what the machine has:
// `taskset` or a container's cpuset narrows the affinity mask, and a control
// group's CPU quota (a container's --cpus) lets it run only so many
// processors' worth of time. Threads beyond that wait for each other.

#include <signal.h>

#include <filesystem>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

// The processors this process may run on (its affinity mask), fewer when its
// control group's CPU quota allows fewer (cgroup v2 cpu.max, v1
// cpu.cfs_quota_us, with every enclosing group's); at least 1.
unsigned UsableProcessors();

// The same, for an affinity mask of `allowed` processors, reading /proc and
// the control groups under `root` ("/" for this system; tests hand in a made-up one).
unsigned UsableProcessorsUnder(const std::filesystem::path& root, unsigned allowed);

// The usable processors, but no more than `most`: the count for a pool whose
// work gains nothing beyond `most` threads.
unsigned WorkerCount(unsigned most);

// While an object of this type lives, the thread that made it takes no
// signals; threads it starts meanwhile (ours or a library's, such as an
// encoder's) start with that mask. The thread gets its own mask back at the end.
class WorkerSignalsBlocked {
 public:
  WorkerSignalsBlocked();
  ~WorkerSignalsBlocked();
  WorkerSignalsBlocked(const WorkerSignalsBlocked&) = delete;
  WorkerSignalsBlocked& operator=(const WorkerSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Starts a thread running `work` that takes no signals. Throws
// std::system_error when the system gives no more threads.
template <class Work>
std::thread StartWorker(Work&& work) {
  const WorkerSignalsBlocked blocked;
  return std::thread(std::forward<Work>(work));
}

// Runs work(arguments...) on a new thread that takes no signals; the future holds its result.
template <class Work, class... Arguments>
std::future<std::invoke_result_t<std::decay_t<Work>, std::decay_t<Arguments>...>> StartWorkerTask(
    Work&& work, Arguments&&... arguments) {
  const WorkerSignalsBlocked blocked;
  return std::async(std::launch::async, std::forward<Work>(work), std::forward<Arguments>(arguments)...);
}
