#pragma once
// The screens chunkplay shows for a movie, one after the other, each with the
// retraces it stays: the viewer's own renderer and play rules on a 320x200
// buffer, cleared at the start of every pass, with the fast output row
// carried from pass to pass. The movie is read a piece of frames at a time
// (a quarter of a megabyte, at least one frame), so a movie of any length
// takes one piece and one screen of memory, and few system calls.
//
// A movie without frames shows the cleared, black screen for the repeat
// delay of each pass.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lib/display.h"
#include "lib/formats/chunk_movie.h"
#include "lib/look/chunk_renderer.h"
#include "lib/look/played_frame.h"

// The viewer's options.
struct ViewerRules {
  PlayTiming Timing;
  const ChunkPatterns* ChunkTable = &DitherChunks;
  bool FastOutput = false;
  std::uint32_t Passes = 1;
};

// One screen of the sequence: its pixels, when it appears and how long it stays.
struct TimedScreen {
  const std::uint8_t* Pixels;  // ScreenWidth x ScreenHeight, 0 black and 255 white
  std::uint64_t FirstRetrace;  // when it appears, counted from the first screen's
  std::uint32_t Retraces;      // how long it stays
};

class ScreenSequence {
 public:
  // For a movie file positioned at its first frame that holds every frame its
  // header promises. Passes after the first read the file again from its
  // first frame. A failed read ends through the file layer.
  ScreenSequence(BinaryFile& movie, const MovieHeader& header, const ViewerRules& rules);

  // The next screen, or nothing after the last. The pixels stay until the next call.
  std::optional<TimedScreen> Next();

  std::uint64_t Count() const;          // screens in all
  std::uint64_t TotalRetraces() const;  // the time of all passes

 private:
  BinaryFile& movie_;
  MovieHeader header_;
  ViewerRules rules_;
  std::unique_ptr<ScreenBuffer> screen_;
  std::size_t pieceFrames_;          // frames a piece holds at most
  std::vector<std::uint8_t> piece_;  // frames read ahead of the one shown
  std::size_t held_ = 0;             // frames in the piece
  std::size_t taken_ = 0;            // of them drawn
  std::uint32_t pass_ = 0;           // passes begun
  std::size_t nextFrame_ = 0;        // of the current pass
  std::uint8_t fastRow_ = 0;
  std::uint64_t retrace_ = 0;  // when the next screen appears
};
