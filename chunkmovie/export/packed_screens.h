#pragma once
// Screens waiting their turn to be coded, held at one bit a pixel: a screen
// has only black (0) and white (255) pixels, so an eighth of its bytes keeps
// it whole. Pixel i of a screen is bit i % 8 of its byte i / 8.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/display.h"

class PackedScreens {
 public:
  static constexpr std::size_t PackedBytes = ScreenBytes / 8;

  void Reserve(std::size_t screens) { bits_.reserve(screens * PackedBytes); }
  // A screen of ScreenBytes pixels, each 0 or 255.
  void Add(const std::uint8_t* screen);
  std::size_t Count() const { return bits_.size() / PackedBytes; }
  // Screen `index` as it was added, into ScreenBytes pixels.
  void Unpack(std::size_t index, std::uint8_t* screen) const;

 private:
  std::vector<std::uint8_t> bits_;
};
