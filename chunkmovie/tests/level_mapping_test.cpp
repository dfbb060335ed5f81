#include "chunkmovie/import/level_mapping.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelMapping, NearestPatternShareOfWhite) {
  // Level L shows L of 16 pixels white, level 15 all 16: the top step is twice as wide.
  const std::pair<double, int> cases[] = {
      {0.0, 0},         {0.49 / 16, 0},   {0.51 / 16, 1}, {7.0 / 16, 7}, {14.0 / 16, 14},
      {14.99 / 16, 14}, {15.01 / 16, 15}, {1.0, 15},      {-0.5, 0},     {1.5, 15},
  };
  for (const auto& [share, level] : cases) EXPECT_EQ(NearestLevel(share), level) << share;
}

TEST(LevelMapping, CurveStretchesBendsAndInverts) {
  const struct {
    LevelCurve Curve;
    double Light, Share;
  } cases[] = {
      {{}, 0.25, 0.25},
      {{0.2, 0.6, 1, false}, 0.4, 0.5},  // the movie's own range
      {{0.2, 0.6, 1, false}, 0.9, 1.0},  // beyond it: clipped
      {{0, 1, 2, false}, 0.25, 0.5},     // gamma 2: the square root
      {{0, 1, 1, true}, 0.25, 0.75},
  };
  for (const auto& c : cases) EXPECT_NEAR(WhiteShareFor(c.Curve, c.Light), c.Share, 1e-9) << c.Light;
}

TEST(LevelMapping, BarsAroundThePictureAreLevelZeroEvenInverted) {
  const Placement place{0, 0, 1, 1, 1, 1, 2, 1};  // two chunks in the middle of a 4x3 frame
  const float means[2] = {0.0f, 1.0f};
  std::uint8_t levels[12];
  MapLevels(means, place, 4, 3, LevelCurve{0, 1, 1, true}, DitherMode::None, levels);
  const std::uint8_t expected[12] = {0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(levels, levels + 12, expected));
}

}  // namespace
