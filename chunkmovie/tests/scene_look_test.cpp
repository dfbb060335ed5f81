#include "chunkmovie/import/scene_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "chunkmovie/import/linear_light.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 50;
const Placement Whole{0, 0, 1, 1, 0, 0, Columns, Rows};

// A frame's chunks of sRGB-coded value coded(column, row), as linear light.
template <typename Coded>
std::vector<float> Frame(Coded coded) {
  std::vector<float> means(static_cast<std::size_t>(Columns) * Rows);
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      means[static_cast<std::size_t>(row * Columns + column)] = static_cast<float>(SrgbToLinear(coded(column, row)));
    }
  }
  return means;
}

std::vector<std::uint8_t> Shown(SceneLook& look, const std::vector<float>& means, bool first = true) {
  std::vector<std::uint8_t> levels(means.size());
  look.Map(means.data(), Whole, Columns, Rows, first, DitherMode::None, false, levels.data());
  return levels;
}

// A grid that is wider than high, so that a row and a column taken for each other show.
constexpr int Wide = 50, High = 30;
const Placement WideGrid{0, 0, 1, 1, 0, 0, Wide, High};

template <typename Coded>
std::vector<std::uint8_t> ShownWide(Coded coded) {
  std::vector<float> means(static_cast<std::size_t>(Wide) * High);
  for (int row = 0; row < High; ++row) {
    for (int column = 0; column < Wide; ++column) {
      means[static_cast<std::size_t>(row * Wide + column)] = static_cast<float>(SrgbToLinear(coded(column, row)));
    }
  }
  std::vector<std::uint8_t> levels(means.size());
  SceneLook look(35);
  look.Map(means.data(), WideGrid, Wide, High, true, DitherMode::None, false, levels.data());
  return levels;
}

TEST(SceneLook, TheEdgesKeptAroundAChunkAreAlikeEveryWay) {
  // One bright chunk on a grey just above level 2, seven chunks or more from
  // the grid's edges: the neighbours it darkens to level 1 lie mirrored left
  // and right, up and down.
  constexpr int X = 20, Y = 12;
  const std::vector<std::uint8_t> levels =
      ShownWide([](int column, int row) { return column == X && row == Y ? 1.0 : 0.24; });
  auto at = [&](int column, int row) { return levels[static_cast<std::size_t>(row * Wide + column)]; };
  const std::uint8_t grey = at(0, 0);
  EXPECT_NE(at(X + 1, Y), grey) << "the bright chunk's neighbours are moved away from it";
  for (int dy = -7; dy <= 7; ++dy) {
    for (int dx = -7; dx <= 7; ++dx) {
      EXPECT_EQ(at(X + dx, Y + dy), at(X - dx, Y + dy)) << dx << "," << dy;
      EXPECT_EQ(at(X + dx, Y + dy), at(X + dx, Y - dy)) << dx << "," << dy;
    }
  }
  for (int row = 0; row < High; ++row) {
    for (int column = 0; column < Wide; ++column) {
      if (std::abs(column - X) > 6 || std::abs(row - Y) > 6) {
        ASSERT_EQ(at(column, row), grey) << column << "," << row;
      }
    }
  }
}

TEST(SceneLook, BeyondTheGridsEdgesTheEdgeChunksStandIn) {
  // A picture that changes only across shows alike in every row, the first and
  // last too; one that changes only down, in every column.
  auto across = [](int column, int) { return column < 25 ? 0.15 + 0.01 * column : 0.7; };
  auto down = [](int, int row) { return row < 15 ? 0.15 + 0.02 * row : 0.7; };
  const std::vector<std::uint8_t> rows = ShownWide(across), columns = ShownWide(down);
  for (int row = 1; row < High; ++row) {
    for (int column = 0; column < Wide; ++column) {
      ASSERT_EQ(rows[static_cast<std::size_t>(row * Wide + column)], rows[static_cast<std::size_t>(column)])
          << column << "," << row;
      ASSERT_EQ(columns[static_cast<std::size_t>(row * Wide + column)], columns[static_cast<std::size_t>(row * Wide)])
          << column << "," << row;
    }
  }
  EXPECT_NE(rows[24], rows[25]) << "the step across shows";
  EXPECT_NE(columns[14 * Wide], columns[15 * Wide]) << "the step down shows";
}

TEST(SceneLook, APictureTurnedOverShowsTurnedOver) {
  // The edges are kept alike at every side of the grid: a busy picture, mirrored
  // left to right or top to bottom, shows the same levels mirrored.
  auto busy = [](int column, int row) {
    return 0.45 + 0.4 * std::sin(column * 0.7 + row * 0.3) * std::cos(row * 0.9 - column * 0.2);
  };
  const std::vector<std::uint8_t> levels = ShownWide(busy);
  const std::vector<std::uint8_t> leftRight =
      ShownWide([&](int column, int row) { return busy(Wide - 1 - column, row); });
  const std::vector<std::uint8_t> upDown = ShownWide([&](int column, int row) { return busy(column, High - 1 - row); });
  EXPECT_GE(std::set<std::uint8_t>(levels.begin(), levels.end()).size(), 8u);
  for (int row = 0; row < High; ++row) {
    for (int column = 0; column < Wide; ++column) {
      const std::uint8_t level = levels[static_cast<std::size_t>(row * Wide + column)];
      ASSERT_EQ(leftRight[static_cast<std::size_t>(row * Wide + Wide - 1 - column)], level) << column << "," << row;
      ASSERT_EQ(upDown[static_cast<std::size_t>((High - 1 - row) * Wide + column)], level) << column << "," << row;
    }
  }
}

TEST(SceneLook, ADarkGradientKeepsItsSteps) {
  // A shadow from sRGB 0 to 77 across the top of a mid-grey frame: the linear look has only levels 0 and 1 for it.
  const std::vector<float> means = Frame([](int column, int row) { return row < 16 ? column / 79.0 * 0.3 : 0.5; });
  SceneLook look(35);
  const std::vector<std::uint8_t> levels = Shown(look, means);
  std::vector<std::uint8_t> linear(levels.size());
  MapLevels(means.data(), Whole, Columns, Rows, LevelCurve{}, DitherMode::None, linear.data());
  const std::vector<std::uint8_t> row(levels.begin() + 5 * Columns, levels.begin() + 6 * Columns);
  EXPECT_TRUE(std::is_sorted(row.begin(), row.end())) << "darker stays darker";
  EXPECT_EQ(row.front(), 0) << "black stays black";
  EXPECT_GE(std::set<std::uint8_t>(row.begin(), row.end()).size(), 3u);
  EXPECT_LE(std::set<std::uint8_t>(linear.begin(), linear.begin() + 16 * Columns).size(), 2u);
}

TEST(SceneLook, AFlatGreyStaysOneLevel) {
  for (const double grey : {0.0, 0.05, 0.2, 0.5, 0.73, 1.0}) {
    SceneLook look(35);
    const std::vector<std::uint8_t> levels = Shown(look, Frame([&](int, int) { return grey; }));
    EXPECT_EQ(std::count(levels.begin(), levels.end(), levels[0]), Columns * Rows) << grey;
  }
}

TEST(SceneLook, ANightSceneKeepsItsBlacks) {
  // Nine tenths of dim sky (sRGB 20) around a bright window: the full lift
  // would raise the whole sky out of black; at most a fifth of the chunks rise.
  const std::vector<float> means = Frame([](int column, int row) { return column < 8 || row < 5 ? 0.7 : 20 / 255.0; });
  SceneLook look(35);
  const std::vector<std::uint8_t> levels = Shown(look, means);
  const auto black = std::count(levels.begin(), levels.end(), 0);
  EXPECT_GE(black, Columns * Rows * 3 / 5);
  // A scene without much black takes the full lift.
  std::vector<float> coded(100, 0.5f);
  const double full = ShadowPowerFor(coded);
  std::fill(coded.begin(), coded.begin() + 90, 20 / 255.0f);
  EXPECT_GT(ShadowPowerFor(coded), full);
}

TEST(SceneLook, TheCurveLiftsOnlyTheShadowsAndKeepsItsOrder) {
  double last = -1;
  for (int value = 0; value <= 255; ++value) {
    const double coded = value / 255.0;
    const double lifted = LiftedCoded(coded, 0.64);
    EXPECT_GT(lifted, last) << value;
    EXPECT_GE(lifted, coded) << value;
    if (coded >= 0.6) {
      EXPECT_EQ(lifted, coded) << value;
    }
    last = lifted;
  }
  EXPECT_EQ(LiftedCoded(0, 0.64), 0);
}

TEST(SceneLook, LevelsAreTheNearestInShownBrightness) {
  // Level 1 shows sRGB 71 on average: sRGB 40 is nearer it than black, though
  // its light (2.1% of white) is nearer level 0's 0% than level 1's 6.25%.
  EXPECT_EQ(NearestShownLevel(SrgbToLinear(40 / 255.0)), 1);
  EXPECT_EQ(NearestShownLevel(SrgbToLinear(30 / 255.0)), 0);
  EXPECT_EQ(NearestShownLevel(0), 0);
  EXPECT_EQ(NearestShownLevel(1), 15);
  for (int level = 0; level < 15; ++level) EXPECT_EQ(NearestShownLevel(level / 16.0), level);
}

TEST(SceneLook, ACutDoesNotFlickerTheFramesBeforeItNorPumpAfter) {
  // A bright shot, then a cut to a dark one: before the cut every frame is
  // the same; after it each chunk moves one way only, then settles.
  const std::vector<float> bright = Frame([](int column, int row) { return 0.3 + 0.004 * column + 0.002 * row; });
  const std::vector<float> dark = Frame([](int column, int row) { return 0.002 * column + 0.001 * row; });
  SceneLook look(35);
  std::vector<std::vector<std::uint8_t>> shown;
  for (int frame = 0; frame < 140; ++frame) shown.push_back(Shown(look, frame < 35 ? bright : dark, frame == 0));
  for (int frame = 1; frame < 35; ++frame) EXPECT_EQ(shown[static_cast<std::size_t>(frame)], shown[0]) << frame;
  for (std::size_t chunk = 0; chunk < shown[0].size(); ++chunk) {
    int direction = 0;
    for (std::size_t frame = 36; frame < shown.size(); ++frame) {
      const int step = shown[frame][chunk] - shown[frame - 1][chunk];
      if (step == 0) continue;
      if (direction == 0) direction = step > 0 ? 1 : -1;
      ASSERT_EQ(step > 0 ? 1 : -1, direction) << "chunk " << chunk << " frame " << frame;
    }
  }
  EXPECT_EQ(shown[138], shown[139]) << "settled four seconds after the cut";
  // A new input starts from its own curve at once.
  SceneLook fresh(35);
  EXPECT_EQ(Shown(look, dark, true), Shown(fresh, dark, true));
}

TEST(SceneLook, AScreenOfThisSystemIsTakenAsItIs) {
  // Every chunk a whole number of sixteenths white, as an export at --scale 1 gives: its levels come back.
  std::vector<float> means(static_cast<std::size_t>(Columns) * Rows);
  for (std::size_t i = 0; i < means.size(); ++i) means[i] = static_cast<float>(i * 7 % 15) / 16.0f;
  SceneLook look(35);
  const std::vector<std::uint8_t> levels = Shown(look, means);
  for (std::size_t i = 0; i < means.size(); ++i) ASSERT_EQ(levels[i], i * 7 % 15) << i;
}

TEST(SceneLook, BarsAreBlackAndInvertTurnsThePictureOnly) {
  const Placement middle{0, 0, 1, 1, 1, 1, 2, 1};  // two chunks in the middle of a 4x3 frame
  const float means[2] = {0.0f, 0.3f};
  std::uint8_t levels[12];
  SceneLook look(35);
  look.Map(means, middle, 4, 3, true, DitherMode::None, true, levels);
  EXPECT_EQ(levels[5], 15);
  EXPECT_LT(levels[6], 15);
  for (const int bar : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}) EXPECT_EQ(levels[bar], 0) << bar;
}

}  // namespace
