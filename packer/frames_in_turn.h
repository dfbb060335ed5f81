#pragma once
// The frames of a movie read in turn, one at a time for the packer, but many
// to a system call where the input is a regular file (whose reads never
// wait): a small movie otherwise spends more time asking for its frames than
// coding them. A pipe is read frame by frame, so that a slow writer's frames
// are packed as they come.
//
// A failed read is raised at the frame it failed in: the frames before it are
// handed out first, as when every frame is read on its own.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "lib/formats/chunk_movie.h"

class FramesInTurn {
 public:
  // For a movie positioned at its first frame.
  FramesInTurn(BinaryFile& input, const MovieHeader& header);

  // Copies the next frame into `frame`, or ends the program with its read's failure.
  void ReadNext(std::uint8_t* frame);

 private:
  void ReadPiece();
  void RereadFrameByFrame(std::uint64_t start, std::size_t frames);

  BinaryFile& input_;
  const MovieHeader header_;
  std::size_t pieceFrames_;  // frames asked for by one read
  std::unique_ptr<std::uint8_t[]> piece_;
  std::size_t framesAsked_ = 0;  // frames of the movie read into pieces so far
  std::size_t held_ = 0;         // whole frames in the piece
  std::size_t next_ = 0;         // the piece's next frame to hand out
  bool shortRead_ = false;       // the file ends inside the piece's frame held_
  std::exception_ptr failure_;   // or the read of that frame failed so
};
