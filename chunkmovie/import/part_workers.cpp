/*
 * Hands jobs to waiting threads through fields guarded by one mutex. Run publishes the work,
 * raises job_ and does part 0 itself; each Serve loop does its own part, and the last to finish
 * wakes Run.
 */
#include "chunkmovie/import/part_workers.h"

#include <system_error>

#include "lib/worker_threads.h"

PartWorkers::PartWorkers(int parts) {
  for (int part = 1; part < parts; ++part) {
    try {
      threads_.push_back(StartWorker([this, part] { Serve(part); }));
    } catch (const std::system_error&) {
      break;  // the parts so far do the work
    }
  }
}

PartWorkers::~PartWorkers() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PartWorkers::Run(const std::function<void(int part)>& work) {
  if (threads_.empty()) return work(0);
  {
    const std::lock_guard lock(mutex_);
    // Only the address is kept: Run does not return before running_ is 0, so the caller's function
    // outlives its use.
    work_ = &work;
    running_ = static_cast<int>(threads_.size());
    ++job_;
  }
  started_.notify_all();
  work(0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
  work_ = nullptr;
}

void PartWorkers::Serve(int part) {
  std::uint64_t done = 0;
  for (;;) {
    const std::function<void(int)>* work = nullptr;
    {
      std::unique_lock lock(mutex_);
      // Comparing job numbers lets a thread that arrives after the notification still see the job,
      // and keeps it from taking one twice.
      started_.wait(lock, [&] { return ending_ || job_ != done; });
      if (ending_) return;
      done = job_;
      work = work_;
    }
    (*work)(part);
    bool last = false;
    {
      const std::lock_guard lock(mutex_);
      last = --running_ == 0;
    }
    if (last) finished_.notify_one();
  }
}
