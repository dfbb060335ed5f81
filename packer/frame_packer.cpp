#include "packer/frame_packer.h"

#include <cstring>
#include <system_error>
#include <utility>

namespace {

// Below this many chunks a frame is packed by one thread: handing the second
// part over would cost more than it saves.
constexpr std::size_t SplitFrameChunks = 16384;

// Waits until counter reaches value: a spin first, because the other thread's
// part takes microseconds and putting a processor to sleep and waking it again
// takes longer than that; then, when the other thread is held up, a proper wait.
void WaitFor(std::atomic<unsigned>& counter, unsigned value) {
  for (int spin = 0; spin < 100000; ++spin) {  // a few milliseconds at most
    if (counter.load(std::memory_order_acquire) >= value) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (unsigned seen = counter.load(); seen < value; seen = counter.load()) counter.wait(seen);
}

}  // namespace

FramePacker::FramePacker(BinaryFile& input, const MovieHeader& header)
    : input_(input), header_(header), mask_(header.FrameBytes() / 8, 0) {
  const bool split = input.IsRegularFile() && header.FrameBytes() >= SplitFrameChunks && header.FrameCount > 1;
  SetUpParts(split ? 2 : 1);
  if (!split) return;
  try {
    Permit(1);
    helper_ = std::thread([this] { HelperLoop(); });
  } catch (const std::system_error&) {
    SetUpParts(1);  // no thread to be had: one part, read in turn
  }
}

FramePacker::~FramePacker() {
  if (!helper_.joinable()) return;
  stopping_ = true;
  Permit(started_.load() + 1);
  helper_.join();
}

void FramePacker::SetUpParts(std::size_t count) {
  const std::size_t groups = mask_.size();
  // This thread also merges, pairs and writes the record, so it takes the
  // smaller part: 45 % of the groups, a whole number of the vector coder's
  // four-group steps.
  const std::size_t firstGroups = count == 1 ? groups : groups * 45 / 100 / 4 * 4;
  parts_.assign(count, Part{});
  for (std::size_t p = 0; p < count; ++p) {
    Part& part = parts_[p];
    part.firstChunk = p == 0 ? 0 : 8 * firstGroups;
    part.groups = p == 0 ? firstGroups : groups - firstGroups;
    part.chunks = p + 1 == count ? header_.FrameBytes() - part.firstChunk : 8 * part.groups;
    if (p > 0) part.mask.assign(part.groups, 0);
    part.current.assign(part.chunks, 0);
    part.previous.assign(part.chunks, 0);
    // The first part's buffer receives every part's changed chunks and then the levels.
    part.changed.assign(GatherRoom(p == 0 ? groups : part.groups), 0);
  }
}

void FramePacker::PackPart(Part& part, unsigned frame, bool readAtPosition) {
  if (readAtPosition) {
    const std::uint64_t frameStart = MovieHeaderBytes + std::uint64_t{frame} * header_.FrameBytes();
    input_.ReadAt(frameStart + part.firstChunk, part.current.data(), part.chunks);
  } else {
    ReadChunkFrame(input_, header_, part.current.data());
  }
  // The first part's mask bytes go straight into the record; the helper's
  // are copied there once taken, as it may go on with the next frame.
  std::uint8_t* mask = part.firstChunk == 0 ? mask_.data() : part.mask.data();
  part.changedCount =
      GatherChanges(coder_, part.current.data(), part.previous.data(), part.groups, mask, part.changed.data());
  part.current.swap(part.previous);  // this frame is the next one's frame before
}

void FramePacker::Permit(unsigned frame) {
  started_.store(frame, std::memory_order_release);
  started_.notify_one();
}

void FramePacker::HelperLoop() {
  for (unsigned frame = 1;; ++frame) {
    WaitFor(started_, frame);
    if (stopping_) return;
    try {
      PackPart(parts_[1], frame - 1, true);
    } catch (...) {
      helperFailure_ = std::current_exception();
    }
    finished_.store(frame, std::memory_order_release);
    finished_.notify_one();
    if (helperFailure_) return;
  }
}

void FramePacker::PackNext() {
  const bool split = parts_.size() == 2;
  PackPart(parts_[0], frame_, split);
  std::size_t changed = parts_[0].changedCount;
  ++frame_;
  if (split) {
    WaitFor(finished_, frame_);
    if (helperFailure_) std::rethrow_exception(helperFailure_);
    const Part& second = parts_[1];
    std::memcpy(mask_.data() + parts_[0].groups, second.mask.data(), second.groups);
    std::memcpy(parts_[0].changed.data() + changed, second.changed.data(), second.changedCount);
    changed += second.changedCount;
    // The helper's part of this frame is taken: it may go on with the next one.
    if (frame_ < header_.FrameCount) Permit(frame_ + 1);
  }
  levelBytes_ = PairLevels(coder_, parts_[0].changed.data(), changed);
}
