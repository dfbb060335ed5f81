#include "creator/frameforge.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "creator/data_file.h"
#include "lib/console.h"
#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/formats/chunk_movie.h"
#include "lib/formats/pcx_reader.h"

namespace {

// A movie is at most 255 chunks wide (one header byte) and, being cut out of
// a ScreenBuffer, at most 200 high.
constexpr std::uint16_t MaxXSize = MaxMovieSide;
constexpr std::uint16_t MaxYSize = ScreenHeight;
constexpr std::uint8_t HighestLevel = 15;

[[noreturn]] void ShowUsage() {
  HaltWithUsage(
      "Chunk movies creater v1.0",
      {"Usage: FRAMEFORGE <Data_filename> <Output_filename> [/X<X size> /Y<Y size>]",
       "In the data file must be specified filenames of all frames", "of chunk movie.",
       "Each frame must be a 256 color PCX file with no more then", "16 used colors (only with numbers 0..15)"});
}

// The tool's buffers, freed by CreatorCleanup on every end. One per program:
// the cleanup hook takes no arguments, so it finds them here.
struct CreatorBuffers {
  std::unique_ptr<ScreenBuffer> Screen;
  std::vector<std::uint8_t> Frame;  // empty until the output exists
};
CreatorBuffers buffers;

void CreatorCleanup() {
  buffers.Screen.reset();
  buffers.Frame = {};
}

// The movie size as the options give it; 0 means not given.
struct SizeOptions {
  std::uint16_t XSize = 0;
  std::uint16_t YSize = 0;
  std::string XParameter;  // the option that gave XSize last
  std::string YParameter;
};

// Parameters from the third on: "/", X or Y in either case, a number right after it.
SizeOptions ReadOptions(const Arguments& parameters) {
  SizeOptions options;
  for (std::size_t i = 2; i < parameters.size(); ++i) {
    const std::string& parameter = parameters[i];
    const CommandOption option = SplitOption(parameter);
    const std::uint16_t value = OptionNumber(option, NumberRange::HexAll32);
    switch (option.Letter) {
      case 'X':
        options.XSize = value;
        options.XParameter = parameter;
        break;
      case 'Y':
        options.YSize = value;
        options.YParameter = parameter;
        break;
      default:
        InvalidParameter(parameter);
    }
  }
  // A fixed size must fit the header and the ScreenBuffer the frames are cut from.
  if (options.XSize != 0 && options.YSize != 0) {
    if (options.XSize > MaxXSize) InvalidParameter(options.XParameter);
    if (options.YSize > MaxYSize) InvalidParameter(options.YParameter);
  }
  return options;
}

void EndOnFailure(std::uint8_t code) {
  if (code != PcxOk) HaltProgram(code);
}

[[noreturn]] void InvalidPictureSize(const std::string& line) {
  HaltWithDetail(OwnMessage, "Invalid PCX size (" + line + ")");
}

struct Analysis {
  unsigned FrameCount = 0;
  std::uint16_t XSize = 0;
  std::uint16_t YSize = 0;
};

// First pass: tests every picture, counts the lines and fixes the movie size.
Analysis AnalyseDataFile(DataFile& data, const SizeOptions& options) {
  ConsoleWrite("Analizing datafile...");
  Analysis movie{0, options.XSize, options.YSize};
  const bool fixedSize = options.XSize != 0 && options.YSize != 0;
  Spinner spinner;
  for (;;) {
    const std::string line = data.ReadLine();
    if (movie.FrameCount == MaxMovieFrames) HaltWithDetail(OwnMessage, "Too many frames in the data file");
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    EndOnFailure(GetPcxSize(line, width, height));
    if (!fixedSize) {
      if (movie.FrameCount == 0) {
        // The first picture sets the size, which must make a movie.
        if (width == 0 || width > MaxXSize || height == 0 || height > MaxYSize) InvalidPictureSize(line);
        movie.XSize = width;
        movie.YSize = height;
      } else if (width != movie.XSize || height != movie.YSize) {
        InvalidPictureSize(line);
      }
    }
    ++movie.FrameCount;

    ConsoleWrite(movie.FrameCount == 1 ? std::string{spinner.Shown()} : spinner.Turn());
    if (data.AtEnd()) break;
  }
  ConsoleColumnBack();
  ConsoleWriteLine("Done!");
  PrintMovieHeader(movie.FrameCount, movie.XSize, movie.YSize);
  return movie;
}

// Values above 15 are not levels; they become dark chunks. Written as a
// choice, not a branch, so that the compiler codes it with vector compares.
void ForceLevels(std::vector<std::uint8_t>& frame) {
  for (std::uint8_t& value : frame) value = value > HighestLevel ? 0 : value;
}

// Second pass: the header, then one frame per line.
void CreateMovie(const std::string& dataName, const std::string& outputName, const Analysis& movie) {
  DataFile data = DataFile::Open(dataName);
  ConsoleWriteLine("Creating movie...");
  MovieHeader header;
  header.FrameCount = static_cast<std::uint16_t>(movie.FrameCount);
  header.XSize = static_cast<std::uint8_t>(movie.XSize);
  header.YSize = static_cast<std::uint8_t>(movie.YSize);
  BinaryFile output = CreateChunkMovie(outputName, header);

  buffers.Frame.assign(header.FrameBytes(), 0);
  const std::string ofCount = " of " + std::to_string(movie.FrameCount);
  unsigned frameNumber = 0;
  for (;;) {
    const std::string line = data.ReadLine();
    EndOnFailure(LoadPcx(line, *buffers.Screen, DisplayModule().DisplayPalette));
    GetImage(buffers.Screen->data(), buffers.Frame.data(), 0, 0, movie.XSize, movie.YSize);
    ForceLevels(buffers.Frame);
    WriteChunkFrame(output, header, buffers.Frame.data());
    ++frameNumber;
    // Back to column 1 and the whole progress line in one write.
    ConsoleWrite("\rProcessing frame: " + std::to_string(frameNumber) + ofCount);
    if (data.AtEnd()) break;
  }
  data.Close();
  output.Close();
}

void Create(const Arguments& parameters) {
  buffers.Screen = AllocateScreenBuffer();  // cleared, which matters when a fixed size exceeds the first picture
  SetCleanupHook(CreatorCleanup);

  const std::string& dataName = parameters[0];
  const std::string outputName = parameters.size() >= 2 ? parameters[1] : std::string();
  const SizeOptions options = ReadOptions(parameters);

  DataFile data = DataFile::Open(dataName);
  const Analysis movie = AnalyseDataFile(data, options);
  data.Close();
  CreateMovie(dataName, outputName, movie);
  HaltProgram(ExitOk);
}

}  // namespace

int RunFrameForge(const Arguments& arguments, Platform& platform) {
  return RunProgram(platform, [&] {
    InitDisplay();
    AnswerUsageRequests(arguments, "frameforge", ShowUsage);
    Create(arguments);
  });
}
