/*
 * Builds the grey palette in 6-bit values, then derives the file's form from it by scaling.
 */
#include "lib/look/level_palette.h"

#include <algorithm>

namespace {

constexpr unsigned HighestLevel = 15;
constexpr unsigned InkEntry = 255;

void SetGrey(Palette& palette, unsigned index, unsigned value) {
  std::fill_n(palette.begin() + 3 * index, 3, static_cast<std::uint8_t>(value));
}

}  // namespace

void FillLevelPalette(Palette& palette) {
  palette.fill(0);
  // Starts at 1 because 4 * 0 - 1 would wrap to 255; level 1 gives 3, level 15 gives 59.
  for (unsigned level = 1; level <= HighestLevel; ++level) SetGrey(palette, level, 4 * level - 1);
  SetGrey(palette, InkEntry, BrightestComponent);
}

PcxPalette LevelPcxPalette() {
  Palette levels;
  FillLevelPalette(levels);
  PcxPalette file;
  std::transform(levels.begin(), levels.end(), file.begin(),
                 [](std::uint8_t value) { return static_cast<std::uint8_t>(value * 4); });
  return file;
}
