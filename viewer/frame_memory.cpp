/*
 * Hands out bytes from the last mapped block by advancing an offset. A request that does not fit
 * maps a new block, and the old one's tail stays unused. Mapped blocks never move, so pointers
 * hold until the destructor unmaps them.
 */
#include "viewer/frame_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

FrameMemory::~FrameMemory() {
  for (const Block& block : blocks_) ::munmap(block.Start, block.Size);
}

bool FrameMemory::Map(std::size_t size) {
  blocks_.reserve(blocks_.size() + 1);  // nothing can fail once the block is mapped
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
  ::madvise(start, size, MADV_HUGEPAGE);  // only advice: without huge pages the block works the same
#endif
  blocks_.push_back({static_cast<std::uint8_t*>(start), size});
  usedInLast_ = 0;
  return true;
}

void FrameMemory::Reserve(std::size_t bytes) {
  if (blocks_.empty() && bytes > 0) Map(bytes);
}

std::uint8_t* FrameMemory::Take(std::size_t bytes) {
  // A 20 MiB request gets a block of its own size, a 1 MiB one a block of 16 MiB.
  if ((blocks_.empty() || blocks_.back().Size - usedInLast_ < bytes) && !Map(std::max(BlockBytes, bytes))) {
    throw std::bad_alloc();
  }
  std::uint8_t* taken = blocks_.back().Start + usedInLast_;
  usedInLast_ += bytes;
  return taken;
}
