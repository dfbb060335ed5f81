#pragma once
// Memory for a loaded movie: large blocks taken from the system and cut into
// frames in order, all given back together. A movie can fill tens of
// megabytes; the blocks ask for huge pages where the system offers them, so
// that filling them costs a few page faults instead of thousands.

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameMemory {
 public:
  static constexpr std::size_t BlockBytes = std::size_t{16} << 20;

  FrameMemory() = default;
  ~FrameMemory();
  FrameMemory(const FrameMemory&) = delete;
  FrameMemory& operator=(const FrameMemory&) = delete;

  // `bytes` consecutive bytes that stay until the memory goes. Throws
  // std::bad_alloc (code 203) when the system has no more.
  std::uint8_t* Take(std::size_t bytes);

  // Before the first Take, for a movie whose size is known: one block of
  // exactly `bytes`, so that runs of frames that do not tile the usual blocks
  // leave no partly touched huge page at the end of each. Where the system
  // will not map it, the usual blocks follow as they would.
  void Reserve(std::size_t bytes);

 private:
  struct Block {
    std::uint8_t* Start;
    std::size_t Size;
  };
  bool Map(std::size_t size);  // a new last block

  std::vector<Block> blocks_;
  std::size_t usedInLast_ = 0;
};
