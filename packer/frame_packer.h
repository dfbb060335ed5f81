#pragma once
// Reads a movie's frames in order and codes each into its PMV record.
//
// A large movie in a regular file is packed in batches of frames by a few
// worker threads. They take the frames of a batch a few at a time (one of
// the largest, a run of small ones) and read them with positioned reads;
// once all are read, they take them again and code each against the frame
// before it in the movie (for the first of a batch, the last of the batch
// before).
// While this thread hands out the records of one batch, to be written in
// order, the workers read and code the next into a second batch, so memory
// stays two batches however long the movie is.
//
// A failed read is kept with its frame and raised when that frame is asked
// for, so the records before it come out first, as when reading frame by
// frame. Small movies and pipes are read and coded here, one frame at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "lib/formats/chunk_movie.h"
#include "lib/formats/packed_movie.h"
#include "packer/frames_in_turn.h"
#include "packer/phase_gate.h"

struct PackerThreads {
  unsigned Count;                     // worker threads reading and coding; 1 = none, this thread does it all
  std::size_t BatchBytes;             // frames of a batch, in bytes (at least one frame)
  std::uint64_t LeastMovieBytes = 0;  // a smaller movie is packed by this thread alone
};

// The threads for this processor, their batch, and the movies worth them.
PackerThreads DefaultPackerThreads();

class FramePacker {
 public:
  // For a movie positioned at its first frame.
  FramePacker(BinaryFile& input, const MovieHeader& header, PackerThreads threads = DefaultPackerThreads());
  ~FramePacker();
  FramePacker(const FramePacker&) = delete;
  FramePacker& operator=(const FramePacker&) = delete;

  // Codes the next frame against the one before (all zero before the first).
  // A failed read of this frame ends the program here; the records before it
  // are already out.
  void PackNext();

  const std::uint8_t* Mask() const { return mask_; }
  std::size_t MaskBytes() const { return groups_; }
  const std::uint8_t* Levels() const { return levelsOut_; }
  std::size_t LevelBytes() const { return levelBytesOut_; }

  unsigned ThreadCount() const { return threadCount_; }  // worker threads; 1 = none, frames packed here in turn
  std::size_t BatchFrames() const { return batchFrames_; }

 private:
  // What one thread could not read of its share: the frame and the failure.
  struct ReadFailure {
    std::size_t Frame;  // index in the batch; the batch's frame count when all were read
    std::exception_ptr Error;
  };
  struct Batch {
    std::unique_ptr<std::uint8_t[]> Frames;
    std::vector<ReadFailure> Failures;       // one per worker
    std::unique_ptr<std::uint8_t[]> Masks;   // one mask per frame
    std::unique_ptr<std::uint8_t[]> Levels;  // GatherRoom bytes per frame
    std::vector<std::size_t> LevelBytes;
    std::atomic<std::size_t> NextRead{0};  // the next frame a thread takes to read
    std::atomic<std::size_t> NextCode{0};  // and to code
  };

  void StartThreads();
  void StopThreads() noexcept;
  void ZeroFrameBeforeFirst();
  void ResetClaims(std::size_t batch);               // before a batch is read into its slot
  std::uint8_t* LastFrameBefore(std::size_t batch);  // the frame the first of this batch follows
  void WorkerLoop(unsigned worker);
  std::size_t FramesInBatch(std::size_t batch) const;
  void ReadShare(unsigned worker, std::size_t batch);
  const ReadFailure& FirstFailure(std::size_t batch) const;
  void CodeShare(std::size_t batch);

  BinaryFile& input_;
  MovieHeader header_;
  std::size_t groups_;
  GroupCoder coder_ = BestGroupCoder();
  unsigned threadCount_;
  std::size_t batchFrames_;
  std::size_t batchCount_;
  std::size_t readRun_;  // frames a worker reads at once

  // Batch b is packed into batches_[b % 2]; the other holds the batch before,
  // whose last frame the first of this one is coded against.
  Batch batches_[2];
  std::unique_ptr<FramesInTurn> inTurn_;  // without workers, the frames as they are read

  // The record handed out, and where it is.
  std::size_t frame_ = 0;  // frames handed out
  const std::uint8_t* mask_ = nullptr;
  const std::uint8_t* levelsOut_ = nullptr;
  std::size_t levelBytesOut_ = 0;

  PhaseGate read_;   // the workers: a batch read
  PhaseGate coded_;  // the workers and this thread: a batch coded, the one before handed out
  std::vector<std::thread> workers_;
  std::size_t batchesTaken_ = 0;                  // coded batches this thread has waited for
  std::atomic<std::size_t> stopAfter_{SIZE_MAX};  // the last batch the workers pack, when cut short
};
