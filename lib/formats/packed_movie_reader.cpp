#include "lib/formats/packed_movie_reader.h"

#include <bit>
#include <cstring>

namespace {

// Room for the largest record (every chunk of every group changed) and more, so refills are few.
constexpr std::size_t ReadAheadBytes = std::size_t{1} << 18;

}  // namespace

std::size_t LevelBytesAfterMask(const std::uint8_t* mask, std::size_t maskBytes) {
  std::size_t changed = 0;
  for (std::size_t g = 0; g < maskBytes; ++g) changed += static_cast<std::size_t>(std::popcount(mask[g]));
  return (changed + 1) / 2;
}

void ApplyPackedRecord(const std::uint8_t* mask, std::size_t maskBytes, const std::uint8_t* levels,
                       std::uint8_t* frame) {
  std::size_t level = 0;  // counts levels, two to a byte, the first in the high half
  for (std::size_t g = 0; g < maskBytes; ++g) {
    const unsigned bits = mask[g];
    if (bits == 0) continue;
    std::uint8_t* chunks = frame + 8 * g;
    for (int b = 0; b < 8; ++b) {
      if ((bits & (0x80u >> b)) == 0) continue;
      const std::uint8_t pair = levels[level / 2];
      chunks[b] = static_cast<std::uint8_t>(level % 2 == 0 ? pair >> 4 : pair & 0x0F);
      ++level;
    }
  }
}

PackedRecordReader::PackedRecordReader(BinaryFile& file, std::size_t chunksPerFrame)
    : file_(file), groups_(chunksPerFrame / 8), buffer_(ReadAheadBytes + 5 * (chunksPerFrame / 8)) {}

bool PackedRecordReader::Fill(std::size_t count) {
  if (end_ - begin_ >= count) return true;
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
  const std::size_t levelBytes = LevelBytesAfterMask(buffer_.data() + begin_, groups_);
  if (!Fill(groups_ + levelBytes)) return RecordEnd::CutInLevels;
  const std::uint8_t* mask = buffer_.data() + begin_;
  ApplyPackedRecord(mask, groups_, mask + groups_, frame);
  begin_ += groups_ + levelBytes;
  return RecordEnd::Whole;
}
