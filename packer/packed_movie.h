#pragma once
// PMV packed movies: a plain sequence of records, one per frame, with no
// header and no trailer. For frames of S chunks, G = S div 8 groups:
//
//   ChangeMask    G bytes; byte g covers chunks 8g..8g+7, bit 7 for chunk 8g
//                 down to bit 0 for chunk 8g+7; a bit is 1 when the chunk's
//                 byte differs from the previous frame's
//   PackedLevels  (N + 1) div 2 bytes for N changed chunks: their low four
//                 bits in chunk order, two per byte, the first in the high
//                 half; an odd last level has 0 in the low half
//
// The previous frame of the first record is all zero; the last S mod 8
// chunks of every frame are never compared and never stored.

#include <cstddef>
#include <cstdint>
#include <vector>

// Which group coder runs; both give the same bytes.
enum class GroupCoder {
  Portable,  // eight chunks at a time in plain C++
  Vector,    // 32 chunks per compare, one bit-extract per group (AVX2 and BMI2)
};

// The fastest coder this processor runs.
GroupCoder BestGroupCoder();

class FrameDeltaCoder {
 public:
  explicit FrameDeltaCoder(std::size_t chunksPerFrame, GroupCoder coder = BestGroupCoder());

  // Codes one frame against the frame before it (both chunksPerFrame bytes).
  // The caller keeps the previous frame, so no copy is made here.
  void Code(const std::uint8_t* frame, const std::uint8_t* previous);

  const std::vector<std::uint8_t>& Mask() const { return mask_; }
  const std::uint8_t* Levels() const { return levels_.data(); }
  std::size_t LevelBytes() const { return levelBytes_; }

 private:
  GroupCoder coder_;
  std::vector<std::uint8_t> mask_;
  std::vector<std::uint8_t> levels_;
  std::size_t levelBytes_ = 0;
};
