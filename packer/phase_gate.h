#pragma once
// A meeting point for a fixed number of threads, used again and again: each
// phase ends when all have arrived, and those that wait go on together.

#include <condition_variable>
#include <cstddef>
#include <mutex>

class PhaseGate {
 public:
  explicit PhaseGate(std::size_t threads) : threads_(threads) {}

  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t phase = phase_;
    if (Arrive(lock, 1)) return;
    ended_.wait(lock, [&] { return phase_ != phase; });
  }

  // Counts `count` arrivals without waiting (for threads that never came).
  void ArriveFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    Arrive(lock, count);
  }

 private:
  bool Arrive(std::unique_lock<std::mutex>&, std::size_t count) {
    arrived_ += count;
    if (arrived_ < threads_) return false;
    arrived_ = 0;
    ++phase_;
    ended_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable ended_;
  const std::size_t threads_;
  std::size_t arrived_ = 0;
  std::size_t phase_ = 0;
};
