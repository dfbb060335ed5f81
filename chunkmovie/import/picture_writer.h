#pragma once
// import --pictures DIR: every frame also as an 8-bit PCX picture whose
// pixel values are the levels (with the grey palette of the unpacker), and a
// data file DIR/frames.txt naming them, one a line, as frameforge reads it.
// The names are written as DIR was given, so frameforge run from the same
// folder makes the same movie byte for byte.

#include <cstdint>
#include <string>

#include "lib/formats/chunk_movie.h"
#include "lib/formats/pcx_format.h"

class PictureWriter {
 public:
  // Checks that frameforge can take pictures of this size and makes the folder.
  PictureWriter(std::string folder, FrameSize size);
  void Write(const std::uint8_t* levels);
  // Writes the data file; until then the pictures have no list.
  void Finish();

  static std::string DataFileName(const std::string& folder);

 private:
  std::string PictureName(std::uint64_t number) const;
  std::string folder_;
  FrameSize size_;
  PcxPalette palette_;
  std::uint64_t written_ = 0;
};
