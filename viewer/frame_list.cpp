/*
 * Indexes the frames in fixed blocks of ten pointers, apart from the memory that holds their
 * bytes.
 */
#include "viewer/frame_list.h"

#include <algorithm>

#include "lib/exit_report.h"

FrameList::FrameList() { blocks_.emplace_back(); }

std::uint8_t* FrameList::TakeRoomForFrames(std::size_t frameBytes, std::size_t count) {
  // The index is made ready here too, so that appending these frames allocates nothing.
  const std::size_t frames = std::min(count_ + count, MaxFrames);
  // Rounds up: 25 frames need 3 blocks.
  const std::size_t blocks = (frames + GrowthStep - 1) / GrowthStep;
  // At least doubling the capacity keeps a long series of small runs from moving the index each
  // time.
  if (blocks > blocks_.capacity()) blocks_.reserve(std::max(blocks, 2 * blocks_.capacity()));
  return memory_.Take(frameBytes * count);
}

void FrameList::Append(LoadedFrame frame) {
  if (count_ == MaxFrames) HaltProgram(CollectionOverflowError);
  if (count_ == Room()) blocks_.emplace_back();
  blocks_[count_ / GrowthStep][count_ % GrowthStep] = frame;
  ++count_;
}
