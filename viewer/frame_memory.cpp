#include "viewer/frame_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

FrameMemory::~FrameMemory() {
  for (const Block& block : blocks_) ::munmap(block.Start, block.Size);
}

std::uint8_t* FrameMemory::Take(std::size_t bytes) {
  if (blocks_.empty() || blocks_.back().Size - usedInLast_ < bytes) {
    const std::size_t size = std::max(BlockBytes, bytes);
    blocks_.reserve(blocks_.size() + 1);  // nothing can fail once the block is mapped
    void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(start, size, MADV_HUGEPAGE);  // only advice: without huge pages the block works the same
#endif
    blocks_.push_back({static_cast<std::uint8_t*>(start), size});
    usedInLast_ = 0;
  }
  std::uint8_t* taken = blocks_.back().Start + usedInLast_;
  usedInLast_ += bytes;
  return taken;
}
