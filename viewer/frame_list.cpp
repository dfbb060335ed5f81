#include "viewer/frame_list.h"

#include <algorithm>
#include <utility>

#include "lib/exit_report.h"

FrameList::FrameList() { Reserve(InitialRoom); }

void FrameList::Reserve(std::size_t room) {
  frames_.reserve(room);
  room_ = room;
}

void FrameList::Append(LoadedFrame frame) {
  if (frames_.size() == MaxFrames) HaltProgram(CollectionOverflowError);
  if (frames_.size() == room_) Reserve(std::min(room_ + GrowthStep, MaxFrames));
  frames_.push_back(std::move(frame));
}
