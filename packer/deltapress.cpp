#include "packer/deltapress.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "lib/console.h"
#include "lib/exit_report.h"
#include "lib/formats/chunk_movie.h"
#include "lib/path_split.h"
#include "lib/program_platform.h"
#include "packer/frame_packer.h"
#include "packer/record_output.h"

namespace {

constexpr std::uint16_t NoFrameLimit = 65535;
// Records gathered into one write to a file (a few hundred frames of 80 x 50).
constexpr std::size_t OutputBufferBytes = std::size_t{1} << 20;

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
  const bool namedOutput = parameterCount >= 2 && !ParseCommandNumber(parameters[1], NumberRange::Signed32);
  const std::size_t countsStart = namedOutput ? 2 : 1;
  const bool numbered = parameterCount > countsStart;
  const PathParts baseParts = SplitPath(namedOutput ? parameters[1] : inputName);

  MovieHeader header;
  BinaryFile input = OpenChunkMovie(inputName, header);
  PrintMovieHeader(header.FrameCount, header.XSize, header.YSize);
  ConsoleWrite("Packing movie...  ");

  unsigned fileNumber = 0;
  std::uint16_t framesLeft = 0;

  // The spinner steps once for every frame whose record is on the file, as
  // that record's write is told: a frame's step is due once its record has
  // been handed over and no break came with it.
  Spinner spinner;
  std::size_t stepsDue = 0;
  std::size_t recordsOut = 0;
  std::size_t stepsShown = 0;
  const auto showSteps = [&] {
    std::string steps;
    for (; stepsShown < std::min(stepsDue, recordsOut); ++stepsShown) steps += spinner.Turn();
    // Written as they are: a break waiting now is taken at its own frame below.
    if (!steps.empty()) CurrentPlatform().WriteConsole(steps);
  };
  // A read of a pipe can wait, and a break that comes meanwhile is shown at
  // once, ahead of the steps of any record held: from a pipe, every record
  // goes out at once.
  RecordOutput output(input.IsRegularFile() ? OutputBufferBytes : 0, [&](std::size_t records) {
    recordsOut += records;
    showSteps();
  });
  const auto createSingleFile = [&] {
    framesLeft = NoFrameLimit;
    output.Start(BinaryFile::CreateOrHalt(namedOutput ? parameters[1] : baseParts.Directory + baseParts.Name + ".pmv"));
  };
  // Buffers are sized from the header, so every frame up to 255 x 255 fits.
  // The frames are read and coded from here on, while the output file is made
  // (replacing a large file takes a while). Without memory for the buffers
  // the file is made all the same, as it is made before them.
  std::optional<FramePacker> packer;
  try {
    packer.emplace(input, header);
  } catch (const std::bad_alloc&) {
    if (!numbered) createSingleFile();
    throw;
  }
  if (!numbered) createSingleFile();
  const std::string namePrefix = baseParts.Directory + baseParts.Name.substr(0, 6);

  for (unsigned frame = 1; frame <= header.FrameCount; ++frame) {
    if (framesLeft == 0) {
      const std::size_t countIndex = countsStart + fileNumber;
      if (countIndex < parameterCount) {
        framesLeft = ParameterNumber(parameters[countIndex], NumberRange::Signed32);
      } else {
        framesLeft = NoFrameLimit;
      }
      ++fileNumber;
      output.Start(BinaryFile::CreateOrHalt(NumberedName(namePrefix, fileNumber)));
    }
    try {
      packer->PackNext();
    } catch (const ProgramHalt&) {
      output.Flush();  // the records before a failed read are on the file before the report
      throw;
    }
    output.Add(packer->Mask(), packer->MaskBytes(), packer->Levels(), packer->LevelBytes());
    if (CurrentPlatform().BreakPending()) {
      output.Flush();
      PollBreak();
    }
    ++stepsDue;
    showSteps();  // a record already out (a pipe or a device takes each at once)

    --framesLeft;  // a count of 0 wraps to 65535 here: that file takes the rest
    if (framesLeft == 0 && frame < header.FrameCount) output.Close();
  }
  output.Flush();
  ConsoleColumnBack();
  ConsoleWriteLine("Done");

  input.Close();
  if (output.IsOpen()) output.Close();
}

}  // namespace

int RunDeltaPress(const Arguments& arguments, Platform& platform) {
  return RunProgram(platform, [&] {
    AnswerUsageRequests(arguments, "deltapress", ShowUsage);
    Pack(arguments);
    HaltProgram(ExitOk);
  });
}
