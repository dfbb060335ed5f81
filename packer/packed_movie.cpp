#include "packer/packed_movie.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the group coder reads chunks as little-endian words");

namespace {

constexpr std::uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t HighBits = 0x8080808080808080ull;
// Multiplying the per-byte flags (bit 0 of each byte) by this gathers the
// flag of byte i into bit 63 - i, that is bit 7 - i of the top byte.
constexpr std::uint64_t GatherFlags = 0x8040201008040201ull;

std::uint64_t LoadWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The mask byte of one group: bit 7 - i set when byte i of the difference is not zero.
std::uint8_t GroupMask(std::uint64_t difference) {
  const std::uint64_t nonZero = (((difference & LowSevenBits) + LowSevenBits) | difference) & HighBits;
  return static_cast<std::uint8_t>(((nonZero >> 7) * GatherFlags) >> 56);
}

}  // namespace

FrameDeltaCoder::FrameDeltaCoder(std::size_t chunksPerFrame)
    : chunks_(chunksPerFrame), previous_(chunksPerFrame, 0), mask_(chunksPerFrame / 8, 0),
      levels_(chunksPerFrame / 2 + 1, 0) {}

void FrameDeltaCoder::Code(const std::uint8_t* frame) {
  std::uint8_t* out = levels_.data();
  bool pending = false;
  std::uint8_t waiting = 0;
  for (std::size_t g = 0; g < mask_.size(); ++g) {
    const std::size_t first = 8 * g;
    const std::uint64_t current = LoadWord(frame + first);
    const std::uint64_t difference = current ^ LoadWord(previous_.data() + first);
    const std::uint8_t mask = GroupMask(difference);
    mask_[g] = mask;
    if (mask == 0) continue;
    for (int b = 0; b < 8; ++b) {
      if ((mask & (0x80 >> b)) == 0) continue;
      const std::uint8_t level = frame[first + static_cast<std::size_t>(b)] & 0x0F;
      if (pending) {
        *out++ = static_cast<std::uint8_t>(waiting << 4 | level);
      } else {
        waiting = level;
      }
      pending = !pending;
    }
  }
  if (pending) *out++ = static_cast<std::uint8_t>(waiting << 4);
  levelBytes_ = static_cast<std::size_t>(out - levels_.data());
  std::memcpy(previous_.data(), frame, chunks_);
}
