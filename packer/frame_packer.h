#pragma once
// Reads a movie's frames in order and codes each into its PMV record.
//
// A large frame of a regular file is cut in two at a group boundary: a helper
// thread reads and gathers the second part while this thread does the first,
// each part against its own part of the frame before. So reading overlaps
// coding, and no frame moves from one processor's cache to another's (handing
// whole frames to a reader thread costs more than it saves). Once its part of
// a frame is taken, the helper goes on with the next frame's; a failure there
// shows only when that frame is asked for. Small frames and pipes are read and
// coded here in turn. Either way a record comes out whole after its frame.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <semaphore>
#include <thread>
#include <vector>

#include "lib/chunk_movie.h"
#include "packer/packed_movie.h"

class FramePacker {
 public:
  // For a movie positioned at its first frame.
  FramePacker(BinaryFile& input, const MovieHeader& header);
  ~FramePacker();
  FramePacker(const FramePacker&) = delete;
  FramePacker& operator=(const FramePacker&) = delete;

  // Reads the next frame and codes it against the one before (all zero before
  // the first). A failed read ends the program here; the records before it are
  // already out.
  void PackNext();

  const std::vector<std::uint8_t>& Mask() const { return mask_; }
  const std::uint8_t* Levels() const { return parts_[0].changed.data(); }
  std::size_t LevelBytes() const { return levelBytes_; }

  bool UsesHelperThread() const { return helper_.joinable(); }

 private:
  // A run of whole groups of the frame (the last part also holds the chunks after them).
  struct Part {
    std::size_t firstChunk = 0;
    std::size_t chunks = 0;
    std::size_t groups = 0;
    std::vector<std::uint8_t> current, previous;  // this part of the frame and of the frame before
    std::vector<std::uint8_t> mask;               // its mask bytes
    std::vector<std::uint8_t> changed;            // its changed chunks, one a byte
    std::size_t changedCount = 0;
  };

  void SetUpParts(std::size_t count);
  void PackPart(Part& part, unsigned frame, bool readAtPosition);  // frame counted from 0
  void Permit(unsigned frame);
  void HelperLoop();

  BinaryFile& input_;
  MovieHeader header_;
  GroupCoder coder_ = BestGroupCoder();
  std::vector<Part> parts_;
  std::vector<std::uint8_t> mask_;
  std::size_t levelBytes_ = 0;
  unsigned frame_ = 0;  // frames packed so far

  std::thread helper_;
  // Frames the helper may start / has finished, counted from 1.
  std::atomic<unsigned> started_{0};
  std::atomic<unsigned> finished_{0};
  std::atomic<bool> stopping_{false};
  std::exception_ptr helperFailure_;
};
