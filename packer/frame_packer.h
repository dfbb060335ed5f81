#pragma once
// Reads a movie's frames in order and codes each into its PMV record.
//
// A large frame of a regular file is cut in two at a group boundary: a helper
// thread reads and gathers the second part while this thread does the first,
// so reading overlaps coding and each processor mostly keeps to its own part
// of the frame (handing whole frames to a reader thread costs more than it
// saves). After every frame the thread that had to wait gets a step more of
// the next one, so a processor slowed down by other work gets less of it. Once
// its part of a frame is taken, the helper goes on with the next frame's; a
// failure there shows only when that frame is asked for. Small frames and
// pipes are read and coded here in turn. Either way a record comes out whole
// after its frame.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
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
  const std::uint8_t* Levels() const { return levels_.data(); }
  std::size_t LevelBytes() const { return levelBytes_; }

  bool UsesHelperThread() const { return split_; }
  std::size_t CutGroup() const { return cutGroup_; }  // the first group of the helper's part

 private:
  // Reads groups [firstGroup, endGroup) of a frame (up to the frame's end when
  // toEnd) into its buffer and gathers them; returns the count of changed chunks.
  std::size_t ReadAndGather(unsigned frame, std::size_t firstGroup, std::size_t endGroup, bool toEnd,
                            std::uint8_t* mask, std::uint8_t* changed);
  void Permit(unsigned frame);
  void HelperLoop();

  BinaryFile& input_;
  MovieHeader header_;
  std::size_t groups_;
  bool split_ = false;  // set before the helper starts, never changed while it runs
  GroupCoder coder_ = BestGroupCoder();
  // Frame k (from 0) is read into frames_[k % 2]; the other holds the frame before.
  std::vector<std::uint8_t> frames_[2];
  std::vector<std::uint8_t> mask_;
  std::vector<std::uint8_t> levels_;  // the changed chunks, then the levels
  std::size_t levelBytes_ = 0;
  unsigned frame_ = 0;  // frames packed so far

  // The helper's part: written by the helper, read here once it has finished.
  std::size_t cutGroup_ = 0;        // set here before each Permit
  std::size_t helperCut_ = 0;       // the cut of the frame the helper packs
  std::vector<std::uint8_t> helperMask_;
  std::vector<std::uint8_t> helperChanged_;
  std::size_t helperChangedCount_ = 0;
  std::exception_ptr helperFailure_;

  std::thread helper_;
  // Frames the helper may start / has finished, counted from 1; each on a
  // cache line of its own, as each is written by one thread only.
  alignas(64) std::atomic<unsigned> started_{0};
  alignas(64) std::atomic<unsigned> finished_{0};
  std::atomic<bool> stopping_{false};
};
