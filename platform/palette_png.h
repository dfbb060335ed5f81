#pragma once
// A PNG picture with a palette (colour type 3) of at most 256 colours, at the
// smallest bit depth that holds them (1, 2, 4 or 8). A scan line equal to the
// one above it is stored with the "Up" filter, so the enlarged rows of a
// picture cost almost nothing to compress.

#include <cstdint>
#include <string>
#include <vector>

class PalettePng {
 public:
  // `colours` (0xRRGGBB) in the order of their indices; every pixel of
  // `indices` (width x height, row after row) is below colours.size().
  static void Append(std::string& out, int width, int height, const std::vector<std::uint32_t>& colours,
                     const std::vector<std::uint8_t>& indices);
};
