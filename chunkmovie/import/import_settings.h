#pragma once
// What import makes of its command line: the options that say which frames
// a movie gets and how they look, read in one place for import and for play
// (which shows the same frames live), and written back as a command line.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/option_parser.h"
#include "chunkmovie/import/import_pipeline.h"
#include "chunkmovie/import/level_mapping.h"
#include "chunkmovie/media/picture_decoder.h"
#include "chunkmovie/viewer_facts.h"

// The options that make import's output; play takes the rest of import's table.
inline constexpr std::string_view ImportOutputOptions[] = {"output", "pictures"};

inline constexpr std::string_view LevelRangeNames[] = {"full", "auto"};

enum class Look { Scene, Linear };
inline constexpr std::string_view LookNames[] = {"scene", "linear"};

struct ImportSettings {
  std::vector<std::string> Inputs;
  std::string Output;
  FrameSize Size{ShownColumns, ShownRows};
  FitMode Fit = FitMode::Fit;
  FrameTiming Timing{DefaultFrameRate, 0, std::nullopt, std::nullopt, std::nullopt};
  Look Chosen = Look::Scene;
  LevelCurve Curve;
  bool AutoLevels = false;
  DitherMode Dither = DitherMode::None;
  std::optional<std::string> Pictures;
  std::uint64_t MostPixels = DefaultMostPixels;  // a larger picture is refused
  bool Quiet = false;
  std::optional<std::string> NameWarning;  // of the output's name
};

// The frames and their look: --size, --fit, the timing, --look and the level
// options, and the largest picture taken (--max-megapixels).
void ReadFrameOptions(const ParsedOptions& options, ImportSettings& settings);

// The inputs opened as files, with the settings' limits.
DecoderOpener FileOpener(const ImportSettings& settings);

// The same options written back, only those that differ from the defaults, in the table's order.
std::vector<std::string> FrameOptionArguments(const ImportSettings& settings);

// --levels auto: the darkest and brightest chunk light of the inputs, found
// by a first reading, into curve (left as it is for inputs of one light).
void FindMovieRange(const ImportSettings& settings, CommandStreams& streams, LevelCurve& curve);
