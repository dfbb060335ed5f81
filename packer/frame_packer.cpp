#include "packer/frame_packer.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "lib/worker_threads.h"

namespace {

// Workers beyond this only wait for the one thread writing the records.
constexpr unsigned MostPackerThreads = 3;
// Read with one system call and coded while still in the processor's cache:
// sixteen frames of the largest size, 262 of the default 80 x 50 (measured:
// 1 MiB beats 256 KiB by a tenth on two processors).
constexpr std::size_t DefaultBatchBytes = std::size_t{1} << 20;
// Frames the workers may code ahead of the records handed out: enough to
// keep them busy while a large output file is replaced (its old pages freed;
// measured: 32 MiB beats 8 MiB by a fifth on two processors). Only the pages
// the records fill are touched: a quarter of the frames' bytes or less for
// most movies, an eighth more than the frames where every chunk changes.
constexpr std::size_t DefaultAheadBytes = std::size_t{32} << 20;
// Under this the workers' start costs more than they save.
constexpr std::uint64_t DefaultLeastMovieBytes = std::uint64_t{4} << 20;

unsigned WorkersFor(const BinaryFile& input, const MovieHeader& header, const PackerThreads& threads) {
  const std::uint64_t movieBytes = std::uint64_t{header.FrameCount} * header.FrameBytes();
  // A pipe cannot be read at positions, and is read in turn here: a read
  // that waits must see a break at once.
  if (threads.Count == 0 || !input.IsRegularFile() || movieBytes < 2 * std::uint64_t{threads.BatchBytes} ||
      movieBytes < threads.LeastMovieBytes) {
    return 0;
  }
  return threads.Count;
}

// Without workers, batches stay small: a small movie's time goes in good part
// to touching fresh pages (measured: 256 KiB beats 1 MiB by a tenth at 1000
// frames of 80 x 50).
constexpr std::size_t MostAloneBatchBytes = std::size_t{256} << 10;

std::size_t BatchFramesFor(const BinaryFile& input, const MovieHeader& header, const PackerThreads& threads) {
  if (!input.IsRegularFile()) return 1;
  const std::size_t bytes =
      WorkersFor(input, header, threads) > 0 ? threads.BatchBytes : std::min(threads.BatchBytes, MostAloneBatchBytes);
  const std::size_t frames = bytes / std::max<std::size_t>(1, header.FrameBytes());
  return std::clamp<std::size_t>(frames, 1, std::max<std::size_t>(1, header.FrameCount));
}

}  // namespace

PackerThreads DefaultPackerThreads() {
  // This thread mostly waits for its writes, so the workers take every processor.
  return {WorkerCount(MostPackerThreads), DefaultBatchBytes, DefaultLeastMovieBytes, DefaultAheadBytes};
}

FramePacker::FramePacker(BinaryFile& input, const MovieHeader& header, PackerThreads threads)
    : input_(input), header_(header), frameBytes_(header.FrameBytes()), groups_(frameBytes_ / 8),
      recordRoom_(groups_ + GatherRoom(groups_)), batchFrames_(BatchFramesFor(input, header, threads)),
      batchCount_((header.FrameCount + batchFrames_ - 1) / batchFrames_) {
  const unsigned workers = WorkersFor(input, header, threads);
  // Room for every worker's batch and as many coded ahead of the one handed out.
  const std::size_t ahead = threads.AheadBytes / std::max<std::size_t>(1, batchFrames_ * frameBytes_);
  slots_.resize(workers == 0 ? 1 : std::max<std::size_t>(2 * workers + 1, ahead));
  for (Slot& slot : slots_) {
    // Left as they come: each byte is written before it is read.
    slot.Records = std::make_unique_for_overwrite<std::uint8_t[]>(batchFrames_ * recordRoom_);
    slot.Ends.assign(batchFrames_, 0);
  }
  if (!input.IsRegularFile()) inTurn_ = std::make_unique<FramesInTurn>(input, header);
  wakeBatches_ = std::max<std::size_t>(1, slots_.size() / 4);
  if (workers > 0) StartWorkers(workers);
  if (workers_.empty())
    ownFrames_.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>((batchFrames_ + 1) * frameBytes_);
}

FramePacker::~FramePacker() { StopWorkers(); }

void FramePacker::StartWorkers(unsigned count) {
  workerFrames_.resize(count);
  for (FrameBuffer& buffer : workerFrames_) {
    buffer.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>((batchFrames_ + 1) * frameBytes_);
  }
  workers_.reserve(count);  // no allocation once a thread runs
  for (unsigned worker = 0; worker < count; ++worker) {
    try {
      workers_.push_back(StartWorker([this, worker] { WorkerLoop(workerFrames_[worker]); }));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those that started do the work, or this thread alone
    }
  }
}

void FramePacker::StopWorkers() noexcept {
  if (workers_.empty()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  freed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void FramePacker::WorkerLoop(FrameBuffer& buffer) {
  for (;;) {
    std::size_t batch = 0;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (stopping_ || nextBatch_ == batchCount_) return;
      batch = nextBatch_++;
      ++workersWaiting_;
      freed_.wait(hold, [&] { return stopping_ || batch < batchesFreed_ + slots_.size(); });
      --workersWaiting_;
      if (stopping_) return;
    }
    Slot& slot = slots_[batch % slots_.size()];
    ReadAndCode(batch, buffer, slot);
    bool wake = false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      slot.Batch = batch;
      while (codedInOrder_ < batchCount_ && slots_[codedInOrder_ % slots_.size()].Batch == codedInOrder_) {
        ++codedInOrder_;
      }
      wake = awaitedCoded_ != 0 && codedInOrder_ >= awaitedCoded_;
    }
    if (wake) coded_.notify_one();  // only the thread handing out records waits for it
  }
}

std::size_t FramePacker::FramesInBatch(std::size_t batch) const {
  return std::min(batchFrames_, header_.FrameCount - batch * batchFrames_);
}

void FramePacker::ReadAndCode(std::size_t batch, FrameBuffer& buffer, Slot& slot) {
  slot.Failure = nullptr;
  slot.Coded = ReadBatch(batch, buffer, slot.Failure);
  CodeFrames(buffer, slot.Coded, slot);
}

std::size_t FramePacker::ReadBatch(std::size_t batch, FrameBuffer& buffer, std::exception_ptr& failure) {
  const std::size_t first = batch * batchFrames_;
  const std::size_t count = FramesInBatch(batch);
  std::uint8_t* before = buffer.Bytes.get();
  std::uint8_t* frames = before + frameBytes_;
  // The frame before the batch: all zero before the first, else the last of
  // the batch this buffer held, when that was the batch before.
  const bool follows = batch > 0 && buffer.LastBatch == batch - 1;
  if (batch == 0) std::fill_n(before, frameBytes_, std::uint8_t{0});
  if (follows) std::memcpy(before, frames + (batchFrames_ - 1) * frameBytes_, frameBytes_);
  buffer.LastBatch = SIZE_MAX;  // until this batch is wholly read
  if (inTurn_) {
    for (std::size_t frame = 0; frame < count; ++frame) {
      try {
        inTurn_->ReadNext(frames + frame * frameBytes_);
      } catch (...) {
        failure = std::current_exception();
        return frame;
      }
    }
    buffer.LastBatch = batch;
    return count;
  }
  // One read for the batch, the frame before it too where it is not in front.
  const std::size_t start = batch == 0 || follows ? first : first - 1;
  std::uint8_t* target = start == first ? frames : before;
  const auto position = [&](std::size_t frame) { return MovieHeaderBytes + std::uint64_t{frame} * frameBytes_; };
  try {
    input_.ReadAt(position(start), target, (first + count - start) * frameBytes_);
    buffer.LastBatch = batch;
    return count;
  } catch (...) {
  }
  // The read failed somewhere: again frame by frame, to know the first frame that fails.
  for (std::size_t frame = start; frame < first + count; ++frame) {
    try {
      input_.ReadAt(position(frame), target + (frame - start) * frameBytes_, frameBytes_);
    } catch (...) {
      failure = std::current_exception();
      return frame > first ? frame - first : 0;
    }
  }
  buffer.LastBatch = batch;  // it failed only once
  return count;
}

void FramePacker::CodeFrames(const FrameBuffer& buffer, std::size_t frames, Slot& slot) const {
  const std::uint8_t* frame = buffer.Bytes.get() + frameBytes_;
  std::uint8_t* record = slot.Records.get();
  for (std::size_t index = 0; index < frames; ++index, frame += frameBytes_) {
    const std::size_t changed = GatherChanges(coder_, frame, frame - frameBytes_, groups_, record, record + groups_);
    record += groups_ + PairLevels(coder_, record + groups_, changed);
    slot.Ends[index] = static_cast<std::size_t>(record - slot.Records.get());
  }
}

void FramePacker::ReleaseSlot() {
  if (workers_.empty()) return;
  bool wake = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ++batchesFreed_;
    wake = workersWaiting_ > 0 && batchesFreed_ - freedAtWakeup_ >= wakeBatches_;
    if (wake) freedAtWakeup_ = batchesFreed_;
  }
  if (wake) freed_.notify_all();  // the workers wait for different slots
}

void FramePacker::AwaitCoded(std::size_t batch) {
  std::unique_lock<std::mutex> hold(lock_);
  if (codedInOrder_ > batch) return;
  // Waits for a few batches at once, all of them with a slot free to be coded
  // in; the workers waiting for those slots are woken first.
  awaitedCoded_ = std::min(batch + wakeBatches_, batchCount_);
  if (workersWaiting_ > 0) {
    freedAtWakeup_ = batchesFreed_;
    freed_.notify_all();
  }
  coded_.wait(hold, [&] { return codedInOrder_ >= awaitedCoded_; });
  awaitedCoded_ = 0;
}

void FramePacker::PackNext() {
  const std::size_t batch = frame_ / batchFrames_;
  const std::size_t index = frame_ % batchFrames_;
  if (index == 0) {
    if (batch > 0) ReleaseSlot();  // the batch before is handed out
    Slot& slot = slots_[batch % slots_.size()];
    if (workers_.empty()) {
      ReadAndCode(batch, ownFrames_, slot);
    } else {
      AwaitCoded(batch);
    }
    slot_ = &slot;
  }
  if (index >= slot_->Coded) std::rethrow_exception(slot_->Failure);
  ++frame_;
  const std::size_t start = index == 0 ? 0 : slot_->Ends[index - 1];
  record_ = slot_->Records.get() + start;
  recordBytes_ = slot_->Ends[index] - start;
}
