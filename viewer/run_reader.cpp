/*
 * Worker threads claim run indexes from one shared counter, read each run at its own file position
 * and mark its slot done. Runs may finish in any order, yet WaitFor lets the caller take them in
 * sequence. The file and the runs' buffers must outlive the reader.
 */
#include "viewer/run_reader.h"

#include <algorithm>

#include "lib/worker_threads.h"

RunReader::RunReader(BinaryFile& file, std::vector<FileRun> runs)
    : file_(file), runs_(std::move(runs)), slots_(std::make_unique<Slot[]>(runs_.size())) {
  const std::size_t count = std::min<std::size_t>(WorkerCount(MaxThreads), runs_.size());
  threads_.reserve(count);
  try {
    for (std::size_t i = 0; i < count; ++i) threads_.push_back(StartWorker([this] { ReadRuns(); }));
  } catch (const std::system_error&) {
    // No more threads to be had: those that started read every run.
  }
  if (threads_.empty()) ReadRuns();  // not even one: this thread reads them all now
}

RunReader::~RunReader() {
  // Moves the counter past the last index: a thread finishes the run it holds and claims no other.
  next_.store(runs_.size());
  for (std::thread& thread : threads_) thread.join();
}

void RunReader::ReadRuns() {
  for (;;) {
    const std::size_t index = next_.fetch_add(1);
    if (index >= runs_.size()) return;
    const FileRun& run = runs_[index];
    Slot& slot = slots_[index];
    try {
      file_.ReadAt(run.Position, run.Bytes, run.Count);
    } catch (...) {
      slot.Failure = std::current_exception();
    }
    // Pairs with the acquire in WaitFor, so whoever sees Done also sees the bytes and Failure.
    slot.Done.store(true, std::memory_order_release);
    slot.Done.notify_one();
  }
}

void RunReader::WaitFor(std::size_t index) {
  Slot& slot = slots_[index];
  slot.Done.wait(false, std::memory_order_acquire);
  if (slot.Failure) std::rethrow_exception(slot.Failure);
}
