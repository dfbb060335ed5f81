/*
 * Hands out a movie's frames one by one from a buffer that is refilled a piece at a time. ReadNext
 * calls ReadPiece once the held frames are used up. A failure or short read met there is
 * remembered, and ends the program only after the whole frames before it are out.
 */
#include "packer/frames_in_turn.h"

#include <algorithm>
#include <cstring>

#include "lib/exit_report.h"

namespace {

// A few frames of the largest size, a few dozen of a small one.
constexpr std::size_t PieceBytes = std::size_t{256} << 10;

}  // namespace

// Frames of 100,000 bytes give pieces of 262,144 / 100,000 = 2 frames. A larger frame still gets a
// piece of one, and the inner max avoids a division by zero.
FramesInTurn::FramesInTurn(BinaryFile& input, const MovieHeader& header)
    : input_(input), header_(header),
      pieceFrames_(input.IsRegularFile()
                       ? std::max<std::size_t>(1, PieceBytes / std::max<std::size_t>(1, header.FrameBytes()))
                       : 1),
      piece_(std::make_unique_for_overwrite<std::uint8_t[]>(pieceFrames_ * header.FrameBytes())) {}

void FramesInTurn::ReadNext(std::uint8_t* frame) {
  if (next_ == held_ && !failure_ && !shortRead_) ReadPiece();
  if (next_ == held_) {
    if (failure_) std::rethrow_exception(failure_);
    HaltProgram(DiskReadError);  // the file ends inside this frame
  }
  const std::size_t frameBytes = header_.FrameBytes();
  std::memcpy(frame, piece_.get() + next_ * frameBytes, frameBytes);
  ++next_;
}

void FramesInTurn::ReadPiece() {
  const std::size_t frameBytes = header_.FrameBytes();
  const std::size_t asked = std::min(pieceFrames_, std::size_t{header_.FrameCount} - framesAsked_);
  // Computed before framesAsked_ moves on, so that a reread starts at this piece's first frame.
  const std::uint64_t start = MovieHeaderBytes + std::uint64_t{framesAsked_} * frameBytes;
  framesAsked_ += asked;
  next_ = 0;
  held_ = 0;
  std::size_t got = 0;
  try {
    got = input_.ReadUpTo(piece_.get(), asked * frameBytes);
  } catch (const ProgramHalt&) {
    failure_ = std::current_exception();
    if (input_.IsRegularFile() && asked > 1) RereadFrameByFrame(start, asked);
    return;
  }
  // The division drops a partly read last frame, which shortRead_ then reports.
  held_ = frameBytes == 0 ? asked : got / frameBytes;
  shortRead_ = held_ < asked;
}

void FramesInTurn::RereadFrameByFrame(std::uint64_t start, std::size_t frames) {
  // A device failure somewhere in the piece: the frames before it still come out.
  const std::size_t frameBytes = header_.FrameBytes();
  // On a failure held_ stays at the failed frame's index, so exactly the frames before it are
  // handed out.
  for (held_ = 0; held_ < frames; ++held_) {
    try {
      input_.ReadAt(start + std::uint64_t{held_} * frameBytes, piece_.get() + held_ * frameBytes, frameBytes);
    } catch (const ProgramHalt&) {
      failure_ = std::current_exception();
      return;
    }
  }
  failure_ = nullptr;  // it failed only once
}
