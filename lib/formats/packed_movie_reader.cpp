/*
 * Decodes records from a sliding window, the unread bytes begin_ to end_ of buffer_. ReadOnto has
 * Fill bring in a mask and tries to decode; when levels are missing, it gets the record's length
 * from that mask and fills again. Bytes left over serve the next call.
 */
#include "lib/formats/packed_movie_reader.h"

#include <chunkmovie.h>

#include <cstring>
#include <stdexcept>

namespace {

// Room for the largest record (every chunk of every group changed) and more, so refills are few.
constexpr std::size_t ReadAheadBytes = std::size_t{1} << 18;

std::size_t GroupsOf(int width, int height) {
  const std::uint8_t noChange[1] = {0};
  if (cm_pmv_record_bytes(noChange, 0, width, height) < 0) {
    throw std::invalid_argument("a PMV frame is 1 to 255 chunks by 1 to 255, at least 8 chunks");
  }
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 8;
}

}  // namespace

// A group takes at most 5 bytes, one of mask and four of levels, so 40 x 25 chunks (125 groups)
// need up to 625.
PackedRecordReader::PackedRecordReader(BinaryFile& file, int width, int height)
    : file_(file), width_(width), height_(height), groups_(GroupsOf(width, height)),
      buffer_(ReadAheadBytes + 5 * groups_) {}

bool PackedRecordReader::Fill(std::size_t count) {
  if (end_ - begin_ >= count) return true;
  // Moving the unread bytes to the front frees the space behind them; the ranges may overlap.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < count && !fileEnded_) {
    const std::size_t got = file_.ReadUpTo(buffer_.data() + end_, buffer_.size() - end_);
    fileEnded_ = got == 0;
    end_ += got;
  }
  return end_ >= count;
}

RecordEnd PackedRecordReader::ReadOnto(std::uint8_t* frame) {
  if (!Fill(groups_)) return begin_ == end_ ? RecordEnd::EndOfFile : RecordEnd::CutInMask;
  long used = cm_pmv_decode(buffer_.data() + begin_, end_ - begin_, frame, width_, height_);
  if (used == 0) {  // the levels are not all in the buffer yet
    const long bytes = cm_pmv_record_bytes(buffer_.data() + begin_, end_ - begin_, width_, height_);
    if (!Fill(static_cast<std::size_t>(bytes))) return RecordEnd::CutInLevels;
    // Fill may have moved the record, so its address is worked out again.
    used = cm_pmv_decode(buffer_.data() + begin_, end_ - begin_, frame, width_, height_);
  }
  begin_ += static_cast<std::size_t>(used);
  return RecordEnd::Whole;
}
