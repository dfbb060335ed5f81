#pragma once
// Reading PMV records back into frames (the record layout is described in
// lib/formats/packed_movie.h). A PMV file has no header: the frame size comes
// from elsewhere, and the records are found one after the other from their
// masks, each mask telling how many level bytes follow it. The previous
// frame carries over from file to file, so a numbered series is read in
// order onto one frame. The chunks after the last whole group of eight are
// never stored; a reader leaves them as they are (0 from the start).
// The records are decoded by chunkmovie.h; this class feeds it from a file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/file_io.h"

// How reading one record ended.
enum class RecordEnd {
  Whole,       // a whole record was read and applied
  EndOfFile,   // the file ended exactly after the record before
  CutInMask,   // the file ended inside the record's mask
  CutInLevels  // the file ended inside the record's levels
};

// Reads the records of one PMV file in turn, through a buffer. A failed read
// ends the program through the file layer.
class PackedRecordReader {
 public:
  // Frames of width x height chunks (1 to 255 each), at least one whole group
  // of 8, since a record of no groups takes no bytes and could not be counted;
  // std::invalid_argument otherwise.
  PackedRecordReader(BinaryFile& file, int width, int height);

  // Reads the next record and applies it to frame (width x height bytes, the
  // frame before on entry). The frame is left untouched unless Whole.
  RecordEnd ReadOnto(std::uint8_t* frame);

 private:
  // Makes at least count unread bytes available; false when the file ends first.
  bool Fill(std::size_t count);

  BinaryFile& file_;
  int width_;
  int height_;
  std::size_t groups_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;  // the first unread byte of the buffer
  std::size_t end_ = 0;    // one past the last byte read into it
  bool fileEnded_ = false;
};
