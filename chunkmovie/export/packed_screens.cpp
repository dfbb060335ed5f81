/*
 * Add appends one packed screen to a single flat vector, and Unpack finds it again by its index
 * times PackedBytes, expanding each byte with one table lookup.
 */
#include "chunkmovie/export/packed_screens.h"

#include <array>
#include <cstring>

static_assert(ScreenBytes % 8 == 0, "a screen packs into whole bytes");

namespace {

// The eight pixels each byte of bits stands for.
using EightPixels = std::array<std::uint8_t, 8>;
constexpr std::array<EightPixels, 256> MakePixelTable() {
  std::array<EightPixels, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    // The lowest bit is the leftmost pixel: 5 gives 255, 0, 255 and five zeros.
    for (int bit = 0; bit < 8; ++bit) table[bits][bit] = (bits >> bit & 1) != 0 ? 255 : 0;
  }
  return table;
}
constexpr std::array<EightPixels, 256> PixelTable = MakePixelTable();

}  // namespace

void PackedScreens::Add(const std::uint8_t* screen) {
  const std::size_t at = bits_.size();
  bits_.resize(at + PackedBytes);
  std::uint8_t* out = bits_.data() + at;
  for (std::size_t byte = 0; byte < PackedBytes; ++byte) {
    unsigned bits = 0;
    // Any level but 0 sets the bit and would come back as 255.
    for (unsigned bit = 0; bit < 8; ++bit) bits |= unsigned{screen[byte * 8 + bit] != 0} << bit;
    out[byte] = static_cast<std::uint8_t>(bits);
  }
}

// The index must be below Count(); it is not checked.
void PackedScreens::Unpack(std::size_t index, std::uint8_t* screen) const {
  const std::uint8_t* in = bits_.data() + index * PackedBytes;
  for (std::size_t byte = 0; byte < PackedBytes; ++byte) std::memcpy(screen + byte * 8, PixelTable[in[byte]].data(), 8);
}
