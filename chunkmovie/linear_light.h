#pragma once
// Light as the screen gives it off. Pictures hold gamma-coded values (the
// sRGB curve); a chunk's brightness on the viewer is the share of its 16
// pixels that are white, which adds up light linearly. So luma is turned
// into linear light before chunks are averaged and levels chosen.

#include <array>

// Linear light 0..1 of each 8-bit luma value; limited range is video's 16..235.
using LinearTable = std::array<float, 256>;
LinearTable MakeLinearTable(bool limitedRange);

// The sRGB curve, coded value 0..1 to linear 0..1.
double SrgbToLinear(double coded);
