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

// One pass of the Gaussian along lines of `count` values `step` apart; the edge value stands in beyond the edges.
void BlurLine(const float* from, float* to, int count, std::ptrdiff_t step, const std::vector<double>& taps) {
  const int radius = static_cast<int>(taps.size()) - 1;
  for (int i = 0; i < count; ++i) {
    double sum = taps[0] * from[i * step];
    for (int k = 1; k <= radius; ++k) {
      sum += taps[static_cast<std::size_t>(k)] *
             (from[std::max(i - k, 0) * step] + from[std::min(i + k, count - 1) * step]);
    }
    to[i * step] = static_cast<float>(sum);
  }
}

void Blur(const std::vector<float>& values, int columns, int rows, std::vector<float>& blurred) {
  static const std::vector<double> taps = GaussianTaps();
  std::vector<float> across(values.size());
  for (int row = 0; row < rows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    BlurLine(values.data() + start, across.data() + start, columns, 1, taps);
  }
  blurred.resize(values.size());
  for (int column = 0; column < columns; ++column) {
    BlurLine(across.data() + column, blurred.data() + column, rows, columns, taps);
  }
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
  std::vector<double> critical;
  for (const float value : coded) {
    if (value > 0 && value < risesAt) critical.push_back(std::log(risesAt / Knee) / std::log(value / Knee));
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
