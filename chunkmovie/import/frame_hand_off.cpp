/*
 * Runs a sink on a worker thread behind a short queue. Give copies a frame in, Serve takes frames
 * out one at a time, and Finish waits until the queue is empty and the sink idle. One mutex guards
 * the queue, the flags and the failure, and one condition variable wakes both sides. Without a
 * worker, Give calls the sink directly.
 */
#include "chunkmovie/import/frame_hand_off.h"

#include <system_error>
#include <utility>

#include "lib/worker_threads.h"

namespace {

// Frames waiting for the sink: enough to cover a slow write, and no more (each holds its means).
constexpr std::size_t MostWaiting = 4;

}  // namespace

FrameHandOff::FrameHandOff(FrameSink sink) : sink_(std::move(sink)) {
  if (UsableProcessors() < 2) return;
  try {
    thread_ = StartWorker([this] { Serve(); });
  } catch (const std::system_error&) {
    // No thread to be had: the sink is called in turn.
  }
}

FrameHandOff::~FrameHandOff() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void FrameHandOff::RaiseFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void FrameHandOff::Give(const ImportFrame& frame) {
  if (!thread_.joinable()) return sink_(frame);
  const std::size_t count = static_cast<std::size_t>(frame.Place.Columns) * static_cast<std::size_t>(frame.Place.Rows);
  Held held{std::vector<float>(frame.Means, frame.Means + count), frame};
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failure_ || waiting_.size() < MostWaiting; });
  RaiseFailure();
  waiting_.push_back(std::move(held));
  lock.unlock();
  changed_.notify_all();
}

void FrameHandOff::Finish() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failure_ || (waiting_.empty() && !busy_); });
  RaiseFailure();
}

void FrameHandOff::Serve() {
  for (;;) {
    Held held;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (ending_) return;
      held = std::move(waiting_.front());
      waiting_.pop_front();
      // Set under the same lock as the pop; otherwise Finish could see an empty queue and return
      // while the sink still has this frame.
      busy_ = true;
    }
    changed_.notify_all();
    std::exception_ptr failure;
    try {
      // The copied frame still carries the caller's pointer, whose buffer may be reused once Give
      // has returned.
      held.Frame.Means = held.Means.data();
      sink_(held.Frame);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
      if (failure) {
        // Stays set, so every later Give or Finish raises it again instead of waiting for a worker
        // that has ended.
        failure_ = failure;
        waiting_.clear();
      }
    }
    changed_.notify_all();
    if (failure) return;
  }
}
