#pragma once
// The movie import writes: frames appended as they come, the frame count put
// into the header at the end, and the file under its name only when whole.

#include <cstdint>
#include <optional>
#include <string>

#include "chunkmovie/command_line/pending_output.h"
#include "lib/formats/chunk_movie.h"

class MovieWriter {
 public:
  MovieWriter(const std::string& name, FrameSize size);
  void Write(const std::uint8_t* levels);
  // Puts the count into the header and the movie under its name.
  void Finish(std::uint16_t frameCount);

 private:
  PendingOutput output_;
  MovieHeader header_;
  std::optional<BinaryFile> file_;
};
