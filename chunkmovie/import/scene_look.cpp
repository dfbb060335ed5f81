#include "chunkmovie/import/scene_look.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chunkmovie/import/linear_light.h"
#include "chunkmovie/viewer_facts.h"

namespace {

constexpr double Knee = 0.6;           // coded light above which the curve leaves the light as it is
constexpr double FullPower = 0.64;     // the lift of a scene that keeps its blacks anyway
constexpr double MostRisen = 0.2;      // the share of a scene's chunks that may rise out of black
constexpr double Sharpening = 0.45;    // how far a chunk moves away from its neighbourhood's mean ...
constexpr double Neighbourhood = 1.5;  // ... a Gaussian of this many chunks
constexpr double FollowSeconds = 0.5;

double LinearToSrgb(double light) {
  light = std::clamp(light, 0.0, 1.0);
  return light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

double ShownCoded(int level) { return LinearToSrgb(WhiteShare(level)); }

// The light at which the level below and the level above are shown equally far, coded, from it.
std::array<double, HighestLevel> MakeShownThresholds() {
  std::array<double, HighestLevel> thresholds{};
  for (int level = 0; level < HighestLevel; ++level) {
    thresholds[static_cast<std::size_t>(level)] = SrgbToLinear((ShownCoded(level) + ShownCoded(level + 1)) / 2);
  }
  return thresholds;
}

const std::array<double, HighestLevel> ShownThresholds = MakeShownThresholds();

// The Gaussian's taps from the middle out, four deviations wide, summing to 1 both ways.
std::vector<double> GaussianTaps() {
  const int radius = static_cast<int>(4 * Neighbourhood + 0.5);
  std::vector<double> taps(static_cast<std::size_t>(radius) + 1);
  double sum = 0;
  for (int i = 0; i <= radius; ++i) {
    taps[static_cast<std::size_t>(i)] = std::exp(-0.5 * i * i / (Neighbourhood * Neighbourhood));
    sum += i == 0 ? taps[0] : 2 * taps[static_cast<std::size_t>(i)];
  }
  for (double& tap : taps) tap /= sum;
  return taps;
}

// One pass of the Gaussian down the columns of a grid, all columns side by
// side so that the sums run in vector lanes; the edge row stands in beyond
// the edges. Each value's sum takes its taps in the same order as one
// column's alone would.
void BlurDown(const float* from, float* to, int columns, int rows, const std::vector<double>& taps,
              std::vector<double>& sums) {
  const int radius = static_cast<int>(taps.size()) - 1;
  const auto width = static_cast<std::size_t>(columns);
  sums.resize(width);
  for (int row = 0; row < rows; ++row) {
    const float* middle = from + static_cast<std::size_t>(row) * width;
    for (std::size_t c = 0; c < width; ++c) sums[c] = taps[0] * middle[c];
    for (int k = 1; k <= radius; ++k) {
      const float* above = from + static_cast<std::size_t>(std::max(row - k, 0)) * width;
      const float* below = from + static_cast<std::size_t>(std::min(row + k, rows - 1)) * width;
      const double tap = taps[static_cast<std::size_t>(k)];
      for (std::size_t c = 0; c < width; ++c) sums[c] += tap * (above[c] + below[c]);
    }
    float* out = to + static_cast<std::size_t>(row) * width;
    for (std::size_t c = 0; c < width; ++c) out[c] = static_cast<float>(sums[c]);
  }
}

// Rows become columns.
void Transpose(const float* from, float* to, int columns, int rows) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      to[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row)] =
          from[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
    }
  }
}

// Across, then down; across is down the grid turned on its side.
void Blur(const std::vector<float>& values, int columns, int rows, std::vector<float>& blurred) {
  static const std::vector<double> taps = GaussianTaps();
  std::vector<double> sums;
  std::vector<float> turned(values.size()), turnedAcross(values.size()), across(values.size());
  Transpose(values.data(), turned.data(), columns, rows);
  BlurDown(turned.data(), turnedAcross.data(), rows, columns, taps, sums);
  Transpose(turnedAcross.data(), across.data(), rows, columns);
  blurred.resize(values.size());
  BlurDown(across.data(), blurred.data(), columns, rows, taps, sums);
}

// A chunk of a screen that is a whole number of sixteenths white (up to the sums' rounding).
bool IsWholeSixteenths(float light) {
  const double sixteenths = light * 16.0;
  return std::abs(sixteenths - std::round(sixteenths)) < 1e-3;
}

}  // namespace

double ShadowPowerFor(const std::vector<float>& coded) {
  // A chunk below the first level's threshold rises out of black under every power up to its own critical one.
  const double risesAt = (ShownCoded(0) + ShownCoded(1)) / 2;
  const double risesLog = std::log(risesAt / Knee);
  std::vector<double> critical;
  for (const float value : coded) {
    if (value > 0 && value < risesAt) critical.push_back(risesLog / std::log(value / Knee));
  }
  const auto allowed = static_cast<std::size_t>(MostRisen * static_cast<double>(coded.size()));
  if (critical.size() <= allowed) return FullPower;
  // Just above the power at which one chunk more than allowed would rise.
  std::nth_element(critical.begin(), critical.begin() + static_cast<std::ptrdiff_t>(allowed), critical.end(),
                   std::greater<>());
  constexpr double JustAbove = 1e-3;
  return std::clamp(critical[allowed] + JustAbove, FullPower, 1.0);
}

double LiftedCoded(double coded, double power) {
  if (coded >= Knee) return coded;
  return Knee * std::pow(std::max(coded, 0.0) / Knee, power);
}

int NearestShownLevel(double share) {
  return static_cast<int>(std::upper_bound(ShownThresholds.begin(), ShownThresholds.end(), share) -
                          ShownThresholds.begin());
}

SceneLook::SceneLook(double framesPerSecond) : follow_(1 - std::exp(-1 / (FollowSeconds * framesPerSecond))) {}

void SceneLook::Map(const float* means, const Placement& placement, int columns, int rows, bool firstOfInput,
                    DitherMode dither, bool invert, std::uint8_t* levels) {
  const std::size_t count = static_cast<std::size_t>(placement.Columns) * static_cast<std::size_t>(placement.Rows);
  if (std::all_of(means, means + count, IsWholeSixteenths)) {
    // A screen of this system, as export writes it: its chunks' shares of white are their levels.
    MapLevels(means, placement, columns, rows, LevelCurve{0, 1, 1, invert}, dither, levels);
    return;
  }
  coded_.resize(count);
  std::transform(means, means + count, coded_.begin(),
                 [](float light) { return static_cast<float>(LinearToSrgb(light)); });
  const double power = ShadowPowerFor(coded_);
  power_ = firstOfInput ? power : power_ + (power - power_) * follow_;

  Blur(coded_, placement.Columns, placement.Rows, blurred_);
  light_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double sharpened = coded_[i] + Sharpening * (coded_[i] - blurred_[i]);
    light_[i] = static_cast<float>(SrgbToLinear(std::clamp(LiftedCoded(sharpened, power_), 0.0, 1.0)));
  }
  if (dither != DitherMode::None) {
    // Dithers mix neighbouring levels in light, as the linear look does.
    MapLevels(light_.data(), placement, columns, rows, LevelCurve{0, 1, 1, invert}, dither, levels);
    return;
  }
  std::fill(levels, levels + static_cast<std::ptrdiff_t>(columns) * rows, std::uint8_t{0});
  for (int row = 0; row < placement.Rows; ++row) {
    for (int column = 0; column < placement.Columns; ++column) {
      const double light = light_[static_cast<std::size_t>(row) * static_cast<std::size_t>(placement.Columns) +
                                  static_cast<std::size_t>(column)];
      levels[static_cast<std::size_t>(placement.Row + row) * static_cast<std::size_t>(columns) +
             static_cast<std::size_t>(placement.Column + column)] =
          static_cast<std::uint8_t>(NearestShownLevel(invert ? 1 - light : light));
    }
  }
}
