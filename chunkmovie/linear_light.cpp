/*
 * Tabulates the sRGB curve, so that 8-bit luma becomes linear light by one lookup.
 */
#include "chunkmovie/linear_light.h"

#include <algorithm>
#include <cmath>

double SrgbToLinear(double coded) { return coded <= 0.04045 ? coded / 12.92 : std::pow((coded + 0.055) / 1.055, 2.4); }

LinearTable MakeLinearTable(bool limitedRange) {
  LinearTable table{};
  for (int value = 0; value < 256; ++value) {
    // In limited range 16 gives 0 and 235 gives 1; the clamp below holds values outside to those
    // ends.
    const double coded = limitedRange ? (value - 16) / 219.0 : value / 255.0;
    table[static_cast<std::size_t>(value)] = static_cast<float>(SrgbToLinear(std::clamp(coded, 0.0, 1.0)));
  }
  return table;
}
