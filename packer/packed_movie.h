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

class FrameDeltaCoder {
 public:
  explicit FrameDeltaCoder(std::size_t chunksPerFrame);

  // Codes one frame against the previous one, which it then replaces.
  void Code(const std::uint8_t* frame);

  const std::vector<std::uint8_t>& Mask() const { return mask_; }
  const std::uint8_t* Levels() const { return levels_.data(); }
  std::size_t LevelBytes() const { return levelBytes_; }

 private:
  std::size_t chunks_;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> mask_;
  std::vector<std::uint8_t> levels_;
  std::size_t levelBytes_ = 0;
};
