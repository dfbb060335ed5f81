/*
 * Plays a movie as a run of timed screens, drawing one frame per Next() call into a single buffer
 * that is cleared only when a pass begins. Each returned screen points into that buffer, so it
 * must be used before the next call. Start times keep adding up across passes.
 */
#include "chunkmovie/export/screen_sequence.h"

#include <algorithm>

namespace {

// Frames are read in batches of about this size: 4000-byte frames come 65 at a time, and a frame
// larger than this still comes alone.
constexpr std::size_t PieceBytes = std::size_t{256} << 10;

}  // namespace

ScreenSequence::ScreenSequence(BinaryFile& movie, const MovieHeader& header, const ViewerRules& rules)
    : movie_(movie), header_(header), rules_(rules), screen_(AllocateScreenBuffer()),
      pieceFrames_(std::clamp<std::size_t>(PieceBytes / std::max<std::size_t>(1, header.FrameBytes()), 1,
                                           std::max<std::size_t>(1, header.FrameCount))),
      piece_(pieceFrames_ * header.FrameBytes()) {
  screen_->fill(0);
}

std::uint64_t ScreenSequence::Count() const {
  // A movie without frames gives one black screen per pass, or none when that screen would last no
  // time.
  if (header_.FrameCount == 0) return rules_.Timing.RepeatDelay == 0 ? 0 : rules_.Passes;
  return std::uint64_t{header_.FrameCount} * rules_.Passes;
}

std::uint64_t ScreenSequence::TotalRetraces() const {
  std::uint64_t pass = 0;
  for (std::size_t i = 0; i < header_.FrameCount; ++i) pass += RetracesShown(rules_.Timing, i, header_.FrameCount);
  if (header_.FrameCount == 0) pass = rules_.Timing.RepeatDelay;
  return pass * rules_.Passes;
}

std::optional<TimedScreen> ScreenSequence::Next() {
  const std::size_t frames = header_.FrameCount;
  if (nextFrame_ == frames || pass_ == 0) {
    // A new pass: the viewer clears its buffer, and a movie is read from its first frame.
    if (pass_ == rules_.Passes) return std::nullopt;
    // The first pass does not seek, so the caller must hand over the file positioned at its first
    // frame.
    if (pass_ > 0 && frames > 0) movie_.Seek(MovieHeaderBytes);
    ++pass_;
    nextFrame_ = 0;
    screen_->fill(0);
    if (frames == 0) {
      if (rules_.Timing.RepeatDelay == 0) return std::nullopt;
      nextFrame_ = frames;  // the pass is over with its one screen
      const TimedScreen black{screen_->data(), retrace_, rules_.Timing.RepeatDelay};
      retrace_ += black.Retraces;
      return black;
    }
  }
  const std::size_t frameBytes = header_.FrameBytes();
  if (taken_ == held_) {
    // Stopping at the pass's last frame leaves the piece used up when the next pass seeks back.
    held_ = std::min(pieceFrames_, frames - nextFrame_);
    taken_ = 0;
    movie_.Read(piece_.data(), held_ * frameBytes);
  }
  const ChunkCanvas canvas{header_.XSize, header_.YSize, rules_.ChunkTable, screen_->data()};
  DrawPlayedFrame(canvas, piece_.data() + taken_++ * frameBytes, rules_.FastOutput, fastRow_);
  const TimedScreen shown{screen_->data(), retrace_, RetracesShown(rules_.Timing, nextFrame_, frames)};
  ++nextFrame_;
  retrace_ += shown.Retraces;
  return shown;
}
