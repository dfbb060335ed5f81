/*
 * Turns parsed options into import settings and back into arguments, opens inputs under the pixel
 * limit the settings carry, and measures the range of light in a whole movie. ReadFrameOptions and
 * FrameOptionArguments have to agree on defaults and on which options imply the linear look, so a
 * change to one usually calls for a change to the other. FindMovieRange runs the import pipeline
 * with a sink that only measures, so the inputs, size, fit and timing must be filled in before it
 * is called.
 */
#include "chunkmovie/import/import_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/option_values.h"

namespace {

// The shortest text that reads back as the same number.
std::string NumberText(double value) {
  // The shortest form of a double needs at most 24 characters, as in -1.7976931348623157e+308, so
  // the conversion cannot run out of room.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

// An absent option leaves its setting as the caller passed it, except for Invert and MostPixels,
// which are set on every call.
void ReadFrameOptions(const ParsedOptions& options, ImportSettings& settings) {
  if (auto text = options.Value("size")) settings.Size = ParseFrameSize("size", *text);
  // The parsed choice is cast straight to the enum, so the names must stand in the order of the
  // enum's values; look and dither rely on the same match.
  if (auto text = options.Value("fit")) settings.Fit = static_cast<FitMode>(ParseChoice("fit", *text, FitModeNames));
  if (auto text = options.Value("rate")) settings.Timing.Rate = ParsePositive("rate", *text, MostFrameRate);
  if (auto text = options.Value("start")) settings.Timing.Start = ParseSeconds("start", *text);
  if (auto text = options.Value("duration")) {
    settings.Timing.Duration = ParseSeconds("duration", *text);
    if (*settings.Timing.Duration <= 0) {
      throw UsageFailure("option '--duration' takes a time above 0, not '" + *text + "'");
    }
  }
  if (auto text = options.Value("hold")) settings.Timing.Hold = ParseSeconds("hold", *text);
  // Frames stays empty without the option, because FrameCounter takes an empty value as no limit.
  if (options.Has("frames")) settings.Timing.Frames = NumberOption(options, "frames", 1, MaxMovieFrames, 1);
  if (auto text = options.Value("levels")) settings.AutoLevels = ParseChoice("levels", *text, LevelRangeNames) == 1;
  if (auto text = options.Value("gamma")) settings.Curve.Gamma = ParsePositive("gamma", *text, MostGamma);
  // --gamma and --levels are settings of the linear look: given alone, they pick it.
  const bool linearSettings = options.Has("gamma") || options.Has("levels");
  if (auto text = options.Value("look")) {
    settings.Chosen = static_cast<Look>(ParseChoice("look", *text, LookNames));
    if (settings.Chosen != Look::Linear && linearSettings) {
      throw UsageFailure("--gamma and --levels are settings of the linear look (add --look linear)");
    }
  } else if (linearSettings) {
    settings.Chosen = Look::Linear;
  }
  settings.Curve.Invert = options.Has("invert");
  if (auto text = options.Value("dither")) {
    settings.Dither = static_cast<DitherMode>(ParseChoice("dither", *text, DitherModeNames));
  }
  settings.MostPixels = std::uint64_t{1'000'000} * NumberOption(options, "max-megapixels", 1, 2000, 64);
}

DecoderOpener FileOpener(const ImportSettings& settings) {
  // The limit is copied into the closure, so the opener can outlive the settings it was made from.
  return [most = settings.MostPixels](const std::string& input, ThreadUse threads) {
    return std::make_unique<PictureDecoder>(input, most, threads);
  };
}

std::vector<std::string> FrameOptionArguments(const ImportSettings& settings) {
  const ImportSettings defaults;
  std::vector<std::string> arguments;
  auto add = [&](const char* option, std::string value) {
    arguments.emplace_back(option);
    arguments.push_back(std::move(value));
  };
  if (settings.Size.Columns != defaults.Size.Columns || settings.Size.Rows != defaults.Size.Rows) {
    add("--size", std::to_string(settings.Size.Columns) + "x" + std::to_string(settings.Size.Rows));
  }
  if (settings.Fit != defaults.Fit) add("--fit", std::string(FitModeNames[static_cast<int>(settings.Fit)]));
  const FrameTiming& timing = settings.Timing;
  if (timing.Rate != defaults.Timing.Rate) add("--rate", NumberText(timing.Rate));
  if (timing.Start != 0) add("--start", NumberText(timing.Start));
  if (timing.Duration) add("--duration", NumberText(*timing.Duration));
  // Written whenever it was given, even at the default 3 s: without it HoldFrames would let
  // --duration set how long a still shows.
  if (timing.Hold) add("--hold", NumberText(*timing.Hold));
  if (timing.Frames) add("--frames", std::to_string(*timing.Frames));
  if (settings.Chosen == Look::Linear) {
    // --gamma 1 or --levels full alone picks the linear look but leaves both settings at their
    // defaults, so it comes back as --look linear.
    const bool gamma = settings.Curve.Gamma != defaults.Curve.Gamma;
    // Either setting of the linear look picks it; without them it is named.
    if (!gamma && !settings.AutoLevels) add("--look", std::string(LookNames[static_cast<int>(Look::Linear)]));
    if (settings.AutoLevels) add("--levels", std::string(LevelRangeNames[1]));
    if (gamma) add("--gamma", NumberText(settings.Curve.Gamma));
  }
  if (settings.Curve.Invert) arguments.emplace_back("--invert");
  if (settings.Dither != defaults.Dither) {
    add("--dither", std::string(DitherModeNames[static_cast<int>(settings.Dither)]));
  }
  return arguments;
}

void FindMovieRange(const ImportSettings& settings, CommandStreams& streams, LevelCurve& curve) {
  ProgressBar progress(streams, settings.Quiet);
  // With no frames at all, darkest stays above brightest and the check at the end leaves curve
  // untouched.
  float darkest = std::numeric_limits<float>::max();
  float brightest = 0;
  std::vector<std::string> warnings;  // told once, by the reading that makes the movie
  ImportFrames(
      settings.Inputs, settings.Size, settings.Fit, settings.Timing, progress,
      [&](const ImportFrame& frame) {
        // Only the placement's own chunks are measured, so bars around a fitted picture do not
        // pull the darkest light down to 0.
        const std::size_t count = static_cast<std::size_t>(frame.Place.Columns) * frame.Place.Rows;
        const auto [low, high] = std::minmax_element(frame.Means, frame.Means + count);
        darkest = std::min(darkest, *low);
        brightest = std::max(brightest, *high);
      },
      warnings, FileOpener(settings), ThreadUse::Soonest);
  if (brightest > darkest) {
    curve.Black = darkest;
    curve.White = brightest;
  }
}
