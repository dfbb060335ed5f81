#include "packer/frame_packer.h"

#include <algorithm>
#include <system_error>

#include "lib/worker_threads.h"

namespace {

// More workers than this only queue up for the same memory.
constexpr unsigned MostPackerThreads = 4;
// Large enough that the threads meet only about fifty times in a 200 MB movie
// and this thread's writes keep going (measured, with the writes gathered:
// 4 MiB beats 2 MiB by a quarter and 8 MiB by a tenth).
constexpr std::size_t DefaultBatchBytes = std::size_t{4} << 20;
// Under this the threads' start and their batches' first touch cost more than
// they save (measured: even at 16 MB, beyond at 26 MB).
constexpr std::uint64_t DefaultLeastMovieBytes = std::uint64_t{24} << 20;

unsigned ThreadsFor(const BinaryFile& input, const MovieHeader& header, const PackerThreads& threads) {
  const std::uint64_t movieBytes = std::uint64_t{header.FrameCount} * header.FrameBytes();
  // Below two batches the threads would cost more than they save; a pipe
  // cannot be read at positions (and a worker reading it in turn was measured
  // to add only its hand-over).
  if (threads.Count <= 1 || !input.IsRegularFile() || movieBytes < 2 * std::uint64_t{threads.BatchBytes} ||
      movieBytes < threads.LeastMovieBytes) {
    return 1;
  }
  return threads.Count;
}

// Frames read by one system call: one of the largest, sixteen of the default 80 x 50.
constexpr std::size_t ReadRunBytes = std::size_t{64} << 10;

std::size_t BatchFramesFor(unsigned threadCount, const MovieHeader& header, const PackerThreads& threads) {
  if (threadCount == 1) return 1;
  return std::max<std::size_t>(1, threads.BatchBytes / std::max<std::size_t>(1, header.FrameBytes()));
}

}  // namespace

PackerThreads DefaultPackerThreads() {
  return {WorkerCount(MostPackerThreads), DefaultBatchBytes, DefaultLeastMovieBytes};
}

FramePacker::FramePacker(BinaryFile& input, const MovieHeader& header, PackerThreads threads)
    : input_(input), header_(header), groups_(header.FrameBytes() / 8),
      threadCount_(ThreadsFor(input, header, threads)), batchFrames_(BatchFramesFor(threadCount_, header, threads)),
      batchCount_((header.FrameCount + batchFrames_ - 1) / batchFrames_),
      readRun_(std::max<std::size_t>(1, ReadRunBytes / std::max<std::size_t>(1, header.FrameBytes()))),
      read_(threadCount_), coded_(threadCount_ + 1) {
  for (Batch& batch : batches_) {
    // Left as they come: the workers read and code every byte before it is used,
    // spreading the first touch of these pages over the threads.
    batch.Frames = std::make_unique_for_overwrite<std::uint8_t[]>(batchFrames_ * header.FrameBytes());
    batch.Failures.assign(threadCount_, ReadFailure{0, nullptr});
    batch.Masks = std::make_unique_for_overwrite<std::uint8_t[]>(batchFrames_ * groups_);
    batch.Levels = std::make_unique_for_overwrite<std::uint8_t[]>(batchFrames_ * GatherRoom(groups_));
    batch.LevelBytes.assign(batchFrames_, 0);
  }
  ZeroFrameBeforeFirst();
  if (threadCount_ > 1) StartThreads();
}

FramePacker::~FramePacker() { StopThreads(); }

void FramePacker::StartThreads() {
  try {
    for (unsigned worker = 0; worker < threadCount_; ++worker) {
      workers_.push_back(StartWorker([this, worker] { WorkerLoop(worker); }));
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the frames are packed here, one at a time.
    // The threads that did start finish their first batch, with the missing
    // ones counted as arrived.
    const std::size_t missing = threadCount_ - workers_.size();
    read_.ArriveFor(missing);
    coded_.ArriveFor(missing);
    StopThreads();
    threadCount_ = 1;
    batchFrames_ = 1;
    batchCount_ = header_.FrameCount;
    for (Batch& batch : batches_) batch.Failures.assign(1, ReadFailure{0, nullptr});
    ZeroFrameBeforeFirst();
  }
}

void FramePacker::StopThreads() noexcept {
  if (workers_.empty()) return;
  // Unless they are through the movie, the workers finish the batch they are
  // on and stop there: the one whose end this thread meets them at.
  if (batchesTaken_ < batchCount_) {
    stopAfter_ = batchesTaken_;
    coded_.ArriveAndWait();
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void FramePacker::ZeroFrameBeforeFirst() {
  // The first frame is coded against the last slot of the other batch.
  std::fill_n(LastFrameBefore(0), header_.FrameBytes(), std::uint8_t{0});
}

std::uint8_t* FramePacker::LastFrameBefore(std::size_t batch) {
  return batches_[(batch + 1) % 2].Frames.get() + (batchFrames_ - 1) * header_.FrameBytes();
}

void FramePacker::ResetClaims(std::size_t batch) {
  batches_[batch % 2].NextRead = 0;
  batches_[batch % 2].NextCode = 0;
}

void FramePacker::WorkerLoop(unsigned worker) {
  for (std::size_t batch = 0; batch < batchCount_; ++batch) {
    ReadShare(worker, batch);
    read_.ArriveAndWait();
    CodeShare(batch);
    coded_.ArriveAndWait();
    if (batch == stopAfter_) return;
  }
}

std::size_t FramePacker::FramesInBatch(std::size_t batch) const {
  return std::min(batchFrames_, header_.FrameCount - batch * batchFrames_);
}

void FramePacker::ReadShare(unsigned worker, std::size_t batch) {
  Batch& target = batches_[batch % 2];
  const std::size_t frames = FramesInBatch(batch);
  const std::size_t frameBytes = header_.FrameBytes();
  target.Failures[worker] = {frames, nullptr};
  if (threadCount_ == 1) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
      try {
        if (!inTurn_) inTurn_ = std::make_unique<FramesInTurn>(input_, header_);
        inTurn_->ReadNext(target.Frames.get() + frame * frameBytes);  // in order, so a pipe works too
      } catch (...) {
        target.Failures[worker] = {frame, std::current_exception()};
        return;
      }
    }
    return;
  }
  // Frames are taken a few at a time, so that a worker the system holds back
  // holds back a few, not a share of the batch, and small frames are not
  // asked for one system call each.
  for (std::size_t first; (first = target.NextRead.fetch_add(readRun_)) < frames;) {
    const std::size_t end = std::min(frames, first + readRun_);
    const std::uint64_t movieFrame = std::uint64_t{batch} * batchFrames_ + first;
    std::uint8_t* slot = target.Frames.get() + first * frameBytes;
    try {
      input_.ReadAt(MovieHeaderBytes + movieFrame * frameBytes, slot, (end - first) * frameBytes);
      continue;
    } catch (...) {
      if (end - first == 1) {
        target.Failures[worker] = {first, std::current_exception()};
        return;
      }
    }
    // The run failed somewhere: read again frame by frame, to know the first frame that fails.
    for (std::size_t frame = first; frame < end; ++frame) {
      try {
        input_.ReadAt(MovieHeaderBytes + (movieFrame + (frame - first)) * frameBytes, slot, frameBytes);
        slot += frameBytes;
      } catch (...) {
        // The frames after it are read or not, as it happens: none of them is handed out.
        target.Failures[worker] = {frame, std::current_exception()};
        return;
      }
    }
  }
}

const FramePacker::ReadFailure& FramePacker::FirstFailure(std::size_t batch) const {
  const std::vector<ReadFailure>& failures = batches_[batch % 2].Failures;
  return *std::min_element(failures.begin(), failures.end(),
                           [](const ReadFailure& a, const ReadFailure& b) { return a.Frame < b.Frame; });
}

void FramePacker::CodeShare(std::size_t batch) {
  Batch& target = batches_[batch % 2];
  const std::uint8_t* frames = target.Frames.get();
  const std::size_t frameBytes = header_.FrameBytes();
  // The first frame of a batch follows the last of the batch before (all zero before the first).
  const std::uint8_t* lastBefore = LastFrameBefore(batch);
  const std::size_t end = FirstFailure(batch).Frame;  // every frame of the batch when all were read
  for (std::size_t frame; (frame = target.NextCode.fetch_add(1)) < end;) {
    const std::uint8_t* current = frames + frame * frameBytes;
    std::uint8_t* levels = target.Levels.get() + frame * GatherRoom(groups_);
    const std::size_t changed = GatherChanges(coder_, current, frame == 0 ? lastBefore : current - frameBytes, groups_,
                                              target.Masks.get() + frame * groups_, levels);
    target.LevelBytes[frame] = PairLevels(coder_, levels, changed);
  }
}

void FramePacker::PackNext() {
  const std::size_t batch = frame_ / batchFrames_;
  const std::size_t frame = frame_ % batchFrames_;
  if (frame == 0) {
    if (workers_.empty()) {
      ResetClaims(batch);
      ReadShare(0, batch);
      CodeShare(batch);
    } else {
      ResetClaims(batch + 1);  // the batch before's, handed out: no worker is on it
      coded_.ArriveAndWait();  // frees the batch before for the batch after
      ++batchesTaken_;
    }
  }
  const ReadFailure& failure = FirstFailure(batch);
  if (frame >= failure.Frame) std::rethrow_exception(failure.Error);
  ++frame_;
  const Batch& packed = batches_[batch % 2];
  mask_ = packed.Masks.get() + frame * groups_;
  levelsOut_ = packed.Levels.get() + frame * GatherRoom(groups_);
  levelBytesOut_ = packed.LevelBytes[frame];
}
