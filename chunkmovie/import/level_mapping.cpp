/*
 * Turns the mean light of a picture's chunks into a frame of levels. MapLevels passes each mean
 * through WhiteShareFor, then picks one of the two levels around the resulting share, either the
 * nearest or the one the dither chooses. Between finds those two levels for the nearest and the
 * ordered choice alike.
 */
#include "chunkmovie/import/level_mapping.h"

#include <algorithm>
#include <cmath>

#include "chunkmovie/viewer_facts.h"

namespace {

// Thresholds of the 4x4 ordered dither, in steps of 1/16.
constexpr std::array<std::array<int, 4>, 4> Bayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// The level at or below share, and how far share lies towards the next one (0..1).
std::pair<int, double> Between(double share) {
  // Starts one below the top so that level + 1 exists: a share of 1 gives level 14 and a fraction
  // of 1, not level 15.
  int level = HighestLevel - 1;
  while (level > 0 && WhiteShare(level) > share) --level;
  const double low = WhiteShare(level);
  const double high = WhiteShare(level + 1);
  return {level, std::clamp((share - low) / (high - low), 0.0, 1.0)};
}

}  // namespace

// Stretch, clamp, gamma and inversion run in this order; the clamp keeps a negative base out of
// pow. With Black 0.2, White 0.6 and Gamma 2, a light of 0.3 becomes 0.25, then 0.5.
double WhiteShareFor(const LevelCurve& curve, double light) {
  double share = curve.White > curve.Black ? (light - curve.Black) / (curve.White - curve.Black) : light;
  share = std::clamp(share, 0.0, 1.0);
  if (curve.Gamma != 1) share = std::pow(share, 1 / curve.Gamma);
  return curve.Invert ? 1 - share : share;
}

int NearestLevel(double share) {
  const auto [level, towardsNext] = Between(std::clamp(share, 0.0, 1.0));
  // A tie goes to the brighter level.
  return towardsNext >= 0.5 ? level + 1 : level;
}

void MapLevels(const float* means, const Placement& placement, int columns, int rows, const LevelCurve& curve,
               DitherMode dither, std::uint8_t* levels) {
  std::fill(levels, levels + columns * rows, std::uint8_t{0});
  std::vector<double> carried;  // diffusion: the error passed on, one line ahead and the line below
  // Each of the two lines has a spare cell at both ends, so the first and last columns can pass
  // error sideways without a bounds check.
  if (dither == DitherMode::Diffusion) carried.assign(2 * static_cast<std::size_t>(placement.Columns + 2), 0.0);
  const auto width = static_cast<std::size_t>(placement.Columns);
  for (int row = 0; row < placement.Rows; ++row) {
    double* here = carried.empty() ? nullptr : carried.data() + 1 + (row % 2) * (width + 2);
    double* below = carried.empty() ? nullptr : carried.data() + 1 + ((row + 1) % 2) * (width + 2);
    // This line still holds the errors of the row before, already used, and must be emptied before
    // new ones are added.
    if (below != nullptr) std::fill(below - 1, below + width + 1, 0.0);
    for (int column = 0; column < placement.Columns; ++column) {
      double share = WhiteShareFor(curve, means[static_cast<std::size_t>(row) * width + column]);
      int level = 0;
      switch (dither) {
        case DitherMode::None:
          level = NearestLevel(share);
          break;
        case DitherMode::Ordered: {
          // The pattern is anchored to the frame, not to the picture's corner.
          const int x = placement.Column + column;
          const int y = placement.Row + row;
          const auto [low, towardsNext] = Between(share);
          // Halfway between two levels, 8 beats the thresholds 0 to 7, so half the chunks go up.
          // The added 0.5 lets a fraction of 0 raise none and a fraction of 1 raise all.
          level = towardsNext * 16 > Bayer[static_cast<std::size_t>(y % 4)][static_cast<std::size_t>(x % 4)] + 0.5
                      ? low + 1
                      : low;
          break;
        }
        case DitherMode::Diffusion: {
          share = std::clamp(share + here[column], 0.0, 1.0);
          level = NearestLevel(share);
          const double error = share - WhiteShare(level);
          here[column + 1] += error * 7 / 16;
          below[column - 1] += error * 3 / 16;
          below[column] += error * 5 / 16;
          below[column + 1] += error * 1 / 16;
          break;
        }
      }
      levels[static_cast<std::size_t>(placement.Row + row) * static_cast<std::size_t>(columns) + placement.Column +
             column] = static_cast<std::uint8_t>(level);
    }
  }
}
