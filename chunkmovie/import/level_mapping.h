#pragma once
// From a chunk's mean linear light to its level. Level L shows L white
// pixels of 16 (15 shows all 16), so the level is the one whose share of
// white is nearest the light. Before that, the light may be stretched from
// the movie's own darkest and brightest (--levels auto), bent by a gamma
// (share = light ^ (1 / G): above 1 lightens the middle) and inverted.
// Between two neighbouring levels a dither may spread the difference: a 4x4
// ordered pattern, or the error carried on to the chunks right and below.
// Chunks outside the picture (bars) are always level 0.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chunkmovie/import/fit_geometry.h"

enum class DitherMode { None, Ordered, Diffusion };
inline constexpr std::string_view DitherModeNames[] = {"none", "ordered", "diffusion"};

// The steepest gamma: far beyond any use.
inline constexpr double MostGamma = 100;

struct LevelCurve {
  double Black = 0;  // the light shown as level 0 ...
  double White = 1;  // ... and as level 15
  double Gamma = 1;
  bool Invert = false;
};

// The share of white, 0..1, that shows this light.
double WhiteShareFor(const LevelCurve& curve, double light);
// The level whose share of white is nearest share.
int NearestLevel(double share);

// The whole frame of columns x rows levels, from the placement's means (placement.Columns x Rows).
void MapLevels(const float* means, const Placement& placement, int columns, int rows, const LevelCurve& curve,
               DitherMode dither, std::uint8_t* levels);
