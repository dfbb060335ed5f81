#include "packer/deltapress.h"

#include <cstdio>
#include <optional>
#include <string>

#include "lib/chunk_movie.h"
#include "lib/console.h"
#include "lib/exit_report.h"
#include "lib/path_split.h"
#include "packer/frame_packer.h"

namespace {

constexpr std::uint16_t NoFrameLimit = 65535;

[[noreturn]] void ShowUsage() {
  HaltWithUsage("Chunk movies packer v3.1",
                {"Usage: DELTAPRESS <Movie_name.CMV> [<Output_name.PMV> [<Frames_1>..<Frames_N>]]",
                 "<Frames_x> - specify frames quantity to save in X-th file"});
}

std::string NumberedName(const std::string& prefix, unsigned number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02u", number);
  return prefix + digits + ".pmv";
}

void Pack(const Arguments& parameters) {
  const std::size_t parameterCount = parameters.size();
  const std::string& inputName = parameters[0];
  // Parameter 2 is the output name unless it reads as a number, when it is the first count.
  const bool namedOutput = parameterCount >= 2 && !ParseCommandNumber(parameters[1]);
  const std::size_t countsStart = namedOutput ? 2 : 1;
  const bool numbered = parameterCount > countsStart;
  const PathParts baseParts = SplitPath(namedOutput ? parameters[1] : inputName);

  MovieHeader header;
  BinaryFile input = OpenChunkMovie(inputName, header);
  PrintMovieHeader(header.FrameCount, header.XSize, header.YSize);
  ConsoleWrite("Packing movie...  ");

  unsigned fileNumber = 0;
  std::uint16_t framesLeft = 0;
  Spinner spinner;
  BinaryFile output;
  if (!numbered) {
    framesLeft = NoFrameLimit;
    output = BinaryFile::CreateOrHalt(namedOutput ? parameters[1] : baseParts.Directory + baseParts.Name + ".pmv");
  }
  const std::string namePrefix = baseParts.Directory + baseParts.Name.substr(0, 6);

  // Buffers are sized from the header, so every frame up to 255 x 255 fits.
  FramePacker packer(input, header);

  for (unsigned frame = 1; frame <= header.FrameCount; ++frame) {
    if (framesLeft == 0) {
      const std::size_t countIndex = countsStart + fileNumber;
      if (countIndex < parameterCount) {
        framesLeft = ParameterNumber(parameters[countIndex]);
      } else {
        framesLeft = NoFrameLimit;
      }
      ++fileNumber;
      output = BinaryFile::CreateOrHalt(NumberedName(namePrefix, fileNumber));
    }
    packer.PackNext();
    output.Write(packer.Mask(), packer.MaskBytes());
    output.Write(packer.Levels(), packer.LevelBytes());

    ConsoleWrite(spinner.Turn());

    --framesLeft;  // a count of 0 wraps to 65535 here: that file takes the rest
    if (framesLeft == 0 && frame < header.FrameCount) output.Close();
  }
  ConsoleColumnBack();
  ConsoleWriteLine("Done");

  input.Close();
  if (output.IsOpen()) output.Close();
}

}  // namespace

int RunDeltaPress(const Arguments& arguments, Platform& platform) {
  return RunProgram(platform, [&] {
    if (arguments.empty()) ShowUsage();
    Pack(arguments);
    HaltProgram(ExitOk);
  });
}
