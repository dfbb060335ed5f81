#pragma once
// Reads a movie's frames in order and codes each into its PMV record.
//
// The frames go in batches of about a megabyte: a batch is read with
// one positioned read into a buffer that stays in the processor's cache, and
// coded from there into records laid end to end. A large movie in a regular
// file is read and coded by worker threads while this thread hands out the
// records and writes them: each worker takes the next batch, reads it with
// the frame before it (unless it coded that frame itself, last), and puts its
// records into one of a ring of slots, which this thread takes in order and
// frees. The workers start with the packer, so they are well ahead by the
// time the output file is made (replacing a large one takes a while).
//
// A failed read is kept with its frame and raised when that frame is asked
// for, so the records before it come out first, as when reading frame by
// frame. Small movies are read and coded here, a batch at a time; a pipe is
// read here frame by frame, so that a slow writer's frames are packed as
// they come.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/formats/chunk_movie.h"
#include "lib/formats/packed_movie.h"
#include "packer/frames_in_turn.h"

struct PackerThreads {
  unsigned Count;                     // worker threads reading and coding; 0 = none, this thread does it all
  std::size_t BatchBytes;             // frames of a batch, in bytes (at least one frame)
  std::uint64_t LeastMovieBytes = 0;  // a smaller movie is packed by this thread alone
  std::size_t AheadBytes = 0;         // frames the workers may code ahead, in bytes (at least a batch each and one)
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

  // The record handed out last: its mask, then its levels right after it.
  const std::uint8_t* Mask() const { return record_; }
  std::size_t MaskBytes() const { return groups_; }
  const std::uint8_t* Levels() const { return record_ + groups_; }
  std::size_t LevelBytes() const { return recordBytes_ - groups_; }

  unsigned ThreadCount() const { return static_cast<unsigned>(workers_.size()); }  // 0: frames packed here
  std::size_t BatchFrames() const { return batchFrames_; }

 private:
  // The frames one thread reads: the frame before the batch, then the batch.
  struct FrameBuffer {
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t LastBatch = SIZE_MAX;  // the batch read last, whose last frame stays in front
  };
  // The records of one batch of frames, end to end: only the pages they fill
  // are ever touched.
  struct Slot {
    std::unique_ptr<std::uint8_t[]> Records;  // room for every frame's record at its largest
    std::vector<std::size_t> Ends;            // where each record ends
    std::size_t Coded = 0;                    // frames coded: the whole batch unless a read failed
    std::exception_ptr Failure;               // why the frame after those could not be read
    std::size_t Batch = SIZE_MAX;             // which batch the slot holds, once coded
  };

  void StartWorkers(unsigned count);
  void StopWorkers() noexcept;
  void WorkerLoop(FrameBuffer& buffer);
  std::size_t FramesInBatch(std::size_t batch) const;
  void ReadAndCode(std::size_t batch, FrameBuffer& buffer, Slot& slot);
  std::size_t ReadBatch(std::size_t batch, FrameBuffer& buffer, std::exception_ptr& failure);
  void CodeFrames(const FrameBuffer& buffer, std::size_t frames, Slot& slot) const;
  void ReleaseSlot();
  void AwaitCoded(std::size_t batch);

  BinaryFile& input_;
  const MovieHeader header_;
  const std::size_t frameBytes_;
  const std::size_t groups_;
  const std::size_t recordRoom_;  // a record's mask and the room its levels are gathered in
  const GroupCoder coder_ = BestGroupCoder();
  std::size_t batchFrames_;
  std::size_t batchCount_;
  std::unique_ptr<FramesInTurn> inTurn_;  // a pipe's frames, as they come

  // Batch b is coded into slots_[b % slots_.size()].
  std::vector<Slot> slots_;
  FrameBuffer ownFrames_;                  // this thread's, without workers
  std::vector<FrameBuffer> workerFrames_;  // one a worker

  // The record handed out, and where it is.
  std::size_t frame_ = 0;  // frames handed out
  const Slot* slot_ = nullptr;
  const std::uint8_t* record_ = nullptr;
  std::size_t recordBytes_ = 0;

  // The threads wake each other a few batches at a time, not for every
  // batch: each wakeup is a trip through the system's scheduler.
  std::mutex lock_;
  std::condition_variable coded_;  // the batches this thread waits for are coded
  std::condition_variable freed_;  // slots were handed out
  std::size_t wakeBatches_ = 1;    // batches done between two wakeups
  std::size_t nextBatch_ = 0;      // the next batch a worker takes
  std::size_t codedInOrder_ = 0;   // batches coded, all those before them too
  std::size_t awaitedCoded_ = 0;   // while this thread waits: the count of coded batches it waits for
  std::size_t batchesFreed_ = 0;   // batches handed out whose slots are free again
  std::size_t freedAtWakeup_ = 0;  // batchesFreed_ when the waiting workers were last woken
  unsigned workersWaiting_ = 0;    // for a free slot
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
