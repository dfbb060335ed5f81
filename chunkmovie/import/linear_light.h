#pragma once
// Light as the screen gives it off. Pictures hold gamma-coded values (the
// sRGB curve); a chunk's brightness on the viewer is the share of its 16
// pixels that are white, which adds up light linearly. So every pixel's
// R', G' and B' are turned into linear light and weighed into its
// luminance, 0.2126 R + 0.7152 G + 0.0722 B, before chunks are averaged and
// levels chosen. A grey's luminance is its own linear light.

#include <array>
#include <cstdint>
#include <vector>

// How much red, green and blue light each add to the luminance (they sum to 1).
inline constexpr float RedShare = 0.2126f;
inline constexpr float GreenShare = 0.7152f;
inline constexpr float BlueShare = 0.0722f;

// The luminance of linear red, green and blue, written so that a grey
// (all three the same) gives exactly its own light.
inline float Luminance(float red, float green, float blue) {
  return green + RedShare * (red - green) + BlueShare * (blue - green);
}

// Linear light 0..1 of each 8-bit coded value; limited range is video's 16..235.
using LinearTable = std::array<float, 256>;
LinearTable MakeLinearTable(bool limitedRange);

// The sRGB curve, coded value 0..1 to linear 0..1.
double SrgbToLinear(double coded);

// From 8-bit Y'CbCr to R', G' and B' and their linear light. R' = Y' + a Cr,
// G' = Y' - b Cb - c Cr, B' = Y' + d Cb, by the matrix of the picture's
// colour space (its red and blue weights Kr and Kb), in steps of a quarter
// of one luma value, so the sums stay whole numbers and a grey (Cb = Cr =
// 128) indexes exactly the light of its luma.
struct YCbCrTable {
  static constexpr int StepsPerValue = 4;  // a power of two: a luma's step divides back exactly
  std::int32_t Black = 0;                  // the step of Y' 0: Y' = v is step 4 v + Black
  std::array<std::int32_t, 256> RedFromCr{}, GreenFromCb{}, GreenFromCr{}, BlueFromCb{};
  std::vector<float> Light;  // linear light of every step any Y'CbCr reaches, from step -Offset
  std::int32_t Offset = 0;
  // The same steps counted from Light's start, two to an entry, so a chroma
  // sample's three come in two reads: FromCr holds red's step in its low 32
  // bits and Cr's share of green's above them; FromCb blue's step and Cb's
  // share of green (the two shares add up to green's step). Each half is a
  // signed 32-bit number.
  std::array<std::uint64_t, 256> FromCr{}, FromCb{};
};
YCbCrTable MakeYCbCrTable(double redWeight, double blueWeight, bool limitedRange);
