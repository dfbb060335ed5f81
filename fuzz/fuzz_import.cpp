// chunkmovie import's whole road on arbitrary bytes: FFmpeg's demuxers and
// decoders read them from memory, then the pictures are sampled into chunks
// and mapped to levels, as import does. The first nine bytes choose the
// options, spread over the whole range each takes and handed to import's own
// parsers as text: the frame size, the fit, the dither, --invert, --rate,
// --start, --duration, --frames (at most 1000, so that a run stays short),
// --gamma and --hold. The rest is the file. Pictures of more than 4 megapixels are
// refused, for the same reason. Any input must end in frames or a
// CommandFailure naming the input, never a crash, and every level is 0 to 15.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/option_values.h"
#include "chunkmovie/import/import_pipeline.h"
#include "chunkmovie/import/level_mapping.h"
#include "chunkmovie/media/picture_decoder.h"

namespace {

constexpr char InputName[] = "(fuzz input)";  // no file of that name is read
constexpr std::size_t OptionBytes = 9;
constexpr std::uint64_t MostFrames = 1000;
constexpr std::uint64_t MostPixels = 4'000'000;

std::string Text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// 1..255 from a byte, 0 standing for the default.
int ChunksFrom(std::uint8_t byte, int fallback) { return byte == 0 ? fallback : byte; }

// A number from low to high on a logarithmic scale; 255 gives high itself.
double Spread(std::uint8_t byte, double low, double high) {
  return byte == 255 ? high : low * std::pow(high / low, byte / 255.0);
}

struct Options {
  FrameSize Size;
  FitMode Fit;
  DitherMode Dither;
  FrameTiming Timing;
  LevelCurve Curve;
};

// Throws UsageFailure where a parser refuses what it was given.
Options OptionsFrom(const std::uint8_t* bytes) {
  Options options;
  options.Size =
      ParseFrameSize("size", std::to_string(ChunksFrom(bytes[0], 80)) + "x" + std::to_string(ChunksFrom(bytes[1], 50)));
  options.Fit = static_cast<FitMode>(bytes[2] % 3);
  options.Dither = static_cast<DitherMode>(bytes[2] / 3 % 3);
  options.Curve.Invert = bytes[2] / 9 % 2 == 1;
  options.Timing.Rate = ParsePositive("rate", Text(Spread(bytes[3], 1e-3, MostFrameRate)), MostFrameRate);
  options.Timing.Start = bytes[4] == 0 ? 0 : ParseSeconds("start", Text(Spread(bytes[4], 1e-9, MostSeconds)));
  if (bytes[5] != 0) options.Timing.Duration = ParseSeconds("duration", Text(Spread(bytes[5], 1e-9, MostSeconds)));
  options.Timing.Frames = bytes[6] == 0 ? MostFrames : 1 + bytes[6] * (MostFrames - 1) / 255;
  if (bytes[7] != 0) options.Curve.Gamma = ParsePositive("gamma", Text(Spread(bytes[7], 1e-3, MostGamma)), MostGamma);
  if (bytes[8] == 1) options.Timing.Hold = 0;
  if (bytes[8] > 1) options.Timing.Hold = ParseSeconds("hold", Text(Spread(bytes[8], 1e-9, MostSeconds)));
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < OptionBytes) return 0;
  Options options;
  try {
    options = OptionsFrom(data);
  } catch (const UsageFailure&) {
    return 0;  // a value the parsers refuse, as they must
  }
  const std::span<const std::uint8_t> file(data + OptionBytes, size - OptionBytes);
  CapturedStreams streams;
  ProgressBar progress(streams, true);
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(options.Size.Columns) * options.Size.Rows);
  std::vector<std::string> warnings;
  try {
    ImportFrames(
        {InputName}, options.Size, options.Fit, options.Timing, progress,
        [&](const ImportFrame& frame) {
          MapLevels(frame.Means, frame.Place, options.Size.Columns, options.Size.Rows, options.Curve, options.Dither,
                    levels.data());
          for (const std::uint8_t level : levels) {
            if (level > 15) std::abort();
          }
        },
        warnings,
        [&](const std::string& input, ThreadUse) { return std::make_unique<PictureDecoder>(input, file, MostPixels); },
        ThreadUse::Soonest);
  } catch (const CommandFailure& failure) {
    if (failure.Subject != InputName) std::abort();  // a failure names the input it is about
  }
  return 0;
}
