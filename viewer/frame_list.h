#pragma once
// The loaded movie: its frames in file order, all of one size. The list
// starts with room for 10 frames and grows by 10 whenever it is full; it
// holds at most 16380 frames, and appending one more ends the program with
// 214 ("Collection overflow error"). The frames' bytes live in the list's
// own memory: room for a run of frames is taken first, the frames are read
// into it, then appended one by one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/look/played_frame.h"
#include "viewer/frame_memory.h"

// One frame of the loaded movie; its bytes belong to the list.
struct LoadedFrame {
  const std::uint8_t* Bytes = nullptr;
};

class FrameList {
 public:
  static constexpr std::size_t GrowthStep = 10;  // also the room it starts with
  static constexpr std::size_t MaxFrames = MostPlayedFrames;

  FrameList();

  // Bytes for `count` frames of `frameBytes` each, one after another, to be appended next.
  std::uint8_t* TakeRoomForFrames(std::size_t frameBytes, std::size_t count);
  // Before the first frames, when the movie's frame count is known: room for all in one piece.
  void ReserveFrames(std::size_t frameBytes, std::size_t count) { memory_.Reserve(frameBytes * count); }
  void Append(LoadedFrame frame);

  std::size_t Count() const { return count_; }
  std::size_t Room() const { return blocks_.size() * GrowthStep; }
  bool Empty() const { return count_ == 0; }
  LoadedFrame operator[](std::size_t index) const { return blocks_[index / GrowthStep][index % GrowthStep]; }

 private:
  using Block = std::array<LoadedFrame, GrowthStep>;  // room for ten frames
  std::vector<Block> blocks_;
  std::size_t count_ = 0;
  FrameMemory memory_;
};
