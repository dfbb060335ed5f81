#include "packer/frame_packer.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Below this many chunks a frame is packed by one thread: handing the second
// part over would cost more than it saves.
constexpr std::size_t SplitFrameChunks = 16384;

// Waits until counter reaches value: a spin first, because the other thread's
// part takes microseconds and putting a processor to sleep and waking it again
// takes longer than that; then, when the other thread is held up, a proper
// wait. Returns whether it had to wait at all.
bool WaitFor(std::atomic<unsigned>& counter, unsigned value) {
  if (counter.load(std::memory_order_acquire) >= value) return false;
  for (int spin = 0; spin < 100000; ++spin) {  // a few milliseconds at most
    if (counter.load(std::memory_order_acquire) >= value) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (unsigned seen = counter.load(); seen < value; seen = counter.load()) counter.wait(seen);
  return true;
}

}  // namespace

FramePacker::FramePacker(BinaryFile& input, const MovieHeader& header)
    : input_(input), header_(header), groups_(header.FrameBytes() / 8), mask_(groups_, 0),
      levels_(GatherRoom(groups_), 0) {
  for (std::vector<std::uint8_t>& frame : frames_) frame.assign(header.FrameBytes(), 0);
  cutGroup_ = groups_;
  if (!input.IsRegularFile() || header.FrameBytes() < SplitFrameChunks || header.FrameCount < 2) return;
  helperMask_.assign(groups_, 0);
  helperChanged_.assign(GatherRoom(groups_), 0);
  // This thread also merges, pairs and writes the record: it starts with the
  // smaller part, 45 % of the groups, a whole number of the vector coder's steps.
  cutGroup_ = groups_ * 45 / 100 / 4 * 4;
  split_ = true;
  try {
    Permit(1);
    helper_ = std::thread([this] { HelperLoop(); });
  } catch (const std::system_error&) {
    split_ = false;  // no thread to be had: the frames are read in turn
    cutGroup_ = groups_;
  }
}

FramePacker::~FramePacker() {
  if (!helper_.joinable()) return;
  stopping_ = true;
  started_.fetch_add(1);  // wakes the helper however far it has come
  started_.notify_one();
  helper_.join();
}

std::size_t FramePacker::ReadAndGather(unsigned frame, std::size_t firstGroup, std::size_t endGroup, bool toEnd,
                                       std::uint8_t* mask, std::uint8_t* changed) {
  std::uint8_t* current = frames_[frame % 2].data();
  const std::uint8_t* previous = frames_[(frame + 1) % 2].data();
  if (split_) {
    const std::size_t first = 8 * firstGroup;
    const std::size_t end = toEnd ? header_.FrameBytes() : 8 * endGroup;
    const std::uint64_t frameStart = MovieHeaderBytes + std::uint64_t{frame} * header_.FrameBytes();
    input_.ReadAt(frameStart + first, current + first, end - first);
  } else {
    ReadChunkFrame(input_, header_, current);
  }
  return GatherChanges(coder_, current + 8 * firstGroup, previous + 8 * firstGroup, endGroup - firstGroup, mask,
                       changed);
}

void FramePacker::Permit(unsigned frame) {
  helperCut_ = cutGroup_;
  started_.store(frame, std::memory_order_release);
  started_.notify_one();
}

void FramePacker::HelperLoop() {
  for (unsigned frame = 1;; ++frame) {
    WaitFor(started_, frame);
    if (stopping_) return;
    try {
      helperChangedCount_ =
          ReadAndGather(frame - 1, helperCut_, groups_, true, helperMask_.data(), helperChanged_.data());
    } catch (...) {
      helperFailure_ = std::current_exception();
    }
    finished_.store(frame, std::memory_order_release);
    finished_.notify_one();
    if (helperFailure_) return;
  }
}

void FramePacker::PackNext() {
  const std::size_t cut = cutGroup_;
  std::size_t changed = ReadAndGather(frame_, 0, cut, !split_, mask_.data(), levels_.data());
  ++frame_;
  if (split_) {
    const bool helperLate = WaitFor(finished_, frame_);
    if (helperFailure_) std::rethrow_exception(helperFailure_);
    std::memcpy(mask_.data() + cut, helperMask_.data(), groups_ - cut);
    std::memcpy(levels_.data() + changed, helperChanged_.data(), helperChangedCount_);
    changed += helperChangedCount_;
    // The helper's part of this frame is taken: it may go on with the next
    // one. Whichever thread had to wait gets a step more of it.
    const std::size_t step = std::max<std::size_t>(4, groups_ / 100 / 4 * 4);
    cutGroup_ = helperLate ? std::min(groups_, cut + step) : cut - std::min(cut, step);
    if (frame_ < header_.FrameCount) Permit(frame_ + 1);
  }
  levelBytes_ = PairLevels(coder_, levels_.data(), changed);
}
