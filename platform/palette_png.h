#pragma once
// A PNG picture with a palette (colour type 3) of at most 256 colours, at the
// smallest bit depth that holds them (1, 2, 4 or 8). A scan line equal to the
// one above it is stored with the "Up" filter, so the enlarged rows of a
// picture cost almost nothing to compress.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PalettePng {
 public:
  PalettePng();
  ~PalettePng();
  PalettePng(const PalettePng&) = delete;
  PalettePng& operator=(const PalettePng&) = delete;

  // `colours` (0xRRGGBB) in the order of their indices; every pixel of
  // `indices` (width x height, row after row) is below colours.size().
  void Append(std::string& out, int width, int height, const std::vector<std::uint32_t>& colours,
              const std::vector<std::uint8_t>& indices);

 private:
  // Kept from one picture to the next, so that a picture costs no new memory.
  std::vector<std::uint8_t> lines_;
  std::vector<std::uint8_t> packed_;
  std::string chunk_;
  // One compressor for every picture, reset in between instead of set up anew.
  struct Compressor;
  std::unique_ptr<Compressor> compressor_;
};
