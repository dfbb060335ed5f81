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
//
// A record is made in two steps, so that parts of one frame can be gathered
// apart and then packed together: GatherChanges writes the mask bytes and
// the changed chunks one a byte, PairLevels puts those two to a byte.

#include <cstddef>
#include <cstdint>
#include <vector>

// Which coder runs; all give the same bytes.
enum class GroupCoder {
  Portable,  // eight chunks at a time in plain C++
  Vector,    // 32 chunks per compare, one bit-extract per group (AVX2 and BMI2)
  Wide,      // 64 chunks per compare and per compress (AVX-512 with VBMI2)
};

// The fastest coder this processor runs.
GroupCoder BestGroupCoder();
// Whether this processor runs that coder.
bool RunsCoder(GroupCoder coder);

// Room GatherChanges needs for the changed chunks of `groups` groups (the
// wide coder stores whole vectors).
inline constexpr std::size_t GatherRoom(std::size_t groups) { return 8 * groups + 64; }

// Compares `groups` groups of eight chunks with the same chunks of the frame
// before: writes one mask byte per group and the byte of every changed chunk,
// in chunk order, into `changed` (GatherRoom(groups) bytes). Returns the count
// of changed chunks.
std::size_t GatherChanges(GroupCoder coder, const std::uint8_t* frame, const std::uint8_t* previous, std::size_t groups,
                          std::uint8_t* mask, std::uint8_t* changed);

// Turns `count` gathered chunk bytes, in place, into their levels two to a byte
// (count + 1 bytes of room). Returns the count of level bytes, (count + 1) div 2.
std::size_t PairLevels(GroupCoder coder, std::uint8_t* levels, std::size_t count);

// One whole frame at a time.
class FrameDeltaCoder {
 public:
  // With that coder where the processor runs it, else the portable one.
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
