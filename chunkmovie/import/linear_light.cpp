/*
 * Builds the lookup tables that take 8-bit coded samples to linear light. MakeLinearTable covers
 * values that need no colour matrix, while MakeYCbCrTable precomputes each chroma value's
 * contribution in whole steps and one light table that their sums index. Both clamp before calling
 * SrgbToLinear, which does no clamping itself.
 */
#include "chunkmovie/import/linear_light.h"

#include <algorithm>
#include <cmath>

double SrgbToLinear(double coded) { return coded <= 0.04045 ? coded / 12.92 : std::pow((coded + 0.055) / 1.055, 2.4); }

LinearTable MakeLinearTable(bool limitedRange) {
  LinearTable table{};
  for (int value = 0; value < 256; ++value) {
    // In limited range 16 becomes 0 and 235 becomes 1; values outside clamp to those ends.
    const double coded = limitedRange ? (value - 16) / 219.0 : value / 255.0;
    table[static_cast<std::size_t>(value)] = static_cast<float>(SrgbToLinear(std::clamp(coded, 0.0, 1.0)));
  }
  return table;
}

// The two weights must sum to less than 1, since green's factors are divided by what they leave.
YCbCrTable MakeYCbCrTable(double redWeight, double blueWeight, bool limitedRange) {
  constexpr int StepsPerValue = YCbCrTable::StepsPerValue;
  const double lumaRange = limitedRange ? 219 : 255;
  const double chromaRange = limitedRange ? 224 : 255;
  const double greenWeight = 1 - redWeight - blueWeight;
  const double red = 2 * (1 - redWeight);
  const double blue = 2 * (1 - blueWeight);
  const double greenOfBlue = -blue * blueWeight / greenWeight;
  const double greenOfRed = -red * redWeight / greenWeight;
  YCbCrTable table;
  const auto steps = [&](double factor, int chroma) {
    // Chroma 128 is zero, and the result is rescaled from chroma's range to luma's. For a red
    // weight of 0.2126 in limited range, Cr 240 gives 1.5748 * 112 / 224 * 219 * 4, rounded to
    // 690.
    return static_cast<std::int32_t>(std::lround(factor * (chroma - 128) / chromaRange * lumaRange * StepsPerValue));
  };
  table.Black = limitedRange ? -16 * StepsPerValue : 0;
  for (int value = 0; value < 256; ++value) {
    const auto at = static_cast<std::size_t>(value);
    table.RedFromCr[at] = steps(red, value);
    table.GreenFromCb[at] = steps(greenOfBlue, value);
    table.GreenFromCr[at] = steps(greenOfRed, value);
    table.BlueFromCb[at] = steps(blue, value);
  }
  const auto [lowCr, highCr] = std::minmax_element(table.RedFromCr.begin(), table.RedFromCr.end());
  const auto [lowCb, highCb] = std::minmax_element(table.BlueFromCb.begin(), table.BlueFromCb.end());
  const auto [lowGb, highGb] = std::minmax_element(table.GreenFromCb.begin(), table.GreenFromCb.end());
  const auto [lowGr, highGr] = std::minmax_element(table.GreenFromCr.begin(), table.GreenFromCr.end());
  // Takes luma 0 with the most negative chroma sums, and highest takes luma 255 with the most
  // positive, so every byte combination lands inside Light.
  const std::int32_t lowest = table.Black + std::min({*lowCr, *lowCb, *lowGb + *lowGr});
  const std::int32_t highest = table.Black + 255 * StepsPerValue + std::max({*highCr, *highCb, *highGb + *highGr});
  table.Offset = -lowest;
  const auto pair = [](std::int32_t low, std::int32_t high) {
    // Going through uint32 first stops a negative low half from spreading its sign bits over the
    // high half.
    return std::uint64_t{static_cast<std::uint32_t>(low)} | std::uint64_t{static_cast<std::uint32_t>(high)} << 32;
  };
  const std::int32_t black = table.Offset + table.Black;
  for (std::size_t value = 0; value < 256; ++value) {
    table.FromCr[value] = pair(black + table.RedFromCr[value], table.GreenFromCr[value]);
    // Green's start offset goes in here and not in FromCr, so adding the two shares counts it
    // once.
    table.FromCb[value] = pair(black + table.BlueFromCb[value], black + table.GreenFromCb[value]);
  }
  // Both end steps have an entry, hence the extra one.
  table.Light.resize(static_cast<std::size_t>(highest - lowest + 1));
  for (std::int32_t step = lowest; step <= highest; ++step) {
    // The same sum as MakeLinearTable's for a luma's own step, so greys keep their light to the bit.
    const double coded = (static_cast<double>(step) / StepsPerValue) / lumaRange;
    table.Light[static_cast<std::size_t>(step - lowest)] =
        static_cast<float>(SrgbToLinear(std::clamp(coded, 0.0, 1.0)));
  }
  return table;
}
