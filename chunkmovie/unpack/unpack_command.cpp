/*
 * Decodes packed records from a list of input files onto one shared frame buffer and writes that
 * buffer to the movie after each whole record. The size, the output name and every input are
 * checked before the movie writer is made. A cut record or a full movie does not throw at once:
 * its message is kept, the movie is finished with the frames so far, and only then does the
 * failure leave RunUnpack.
 */
#include "chunkmovie/unpack/unpack_command.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/option_values.h"
#include "chunkmovie/command_line/progress_bar.h"
#include "chunkmovie/import/movie_output_name.h"
#include "chunkmovie/import/movie_writer.h"
#include "chunkmovie/info/play_time.h"
#include "lib/formats/chunk_movie.h"
#include "lib/formats/packed_movie_reader.h"

namespace {

constexpr std::array UnpackOptions = {
    OptionSpec{"size", 's', "WxH",
               "the frame size in chunks, as the packed movie had it (a PMV file does not hold it)"},
    OptionSpec{"output", 'o', "FILE", "the chunk movie (CMV) to write"},
    HelpOption,
    QuietOption,
};

constexpr std::array UnpackExamples = {
    HelpExample{"chunkmovie unpack intro.pmv --size 80x50 -o intro.cmv", "one packed file back into a movie"},
    HelpExample{"chunkmovie unpack INTRO01.pmv INTRO02.pmv INTRO03.pmv --size 64x40 -o intro.cmv",
                "a numbered series, in order, into one movie"},
};

}  // namespace

// A constexpr object is normally private to its source file; the extern declaration in the header
// lifts that, so this stays outside the unnamed namespaces.
constexpr HelpScreen UnpackHelp{
    "chunkmovie unpack [OPTIONS] PACKED.pmv... --size WxH -o MOVIE.cmv",
    "Turns packed movies (PMV) back into a chunk movie; the chunks a PMV does not store come out as 0.",
    UnpackOptions,
    UnpackExamples,
};

namespace {

std::string Ordinal(std::size_t n) {
  // The teens are tested first, on the last two digits: 11 and 112 take th, while 21 ends in st
  // and 102 in nd.
  const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th"
                       : n % 10 == 1                    ? "st"
                       : n % 10 == 2                    ? "nd"
                       : n % 10 == 3                    ? "rd"
                                                        : "th";
  return std::to_string(n) + suffix;
}

std::string FramesBefore(std::size_t frames, const std::string& output) {
  return "the " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " before it are in " + output;
}

// A chunk movie read as packed records would give frames of garbage, so one
// is named as what it is. A pipe cannot be looked into before it is read.
void RefuseChunkMovie(BinaryFile& file, const std::string& name) {
  if (!file.IsRegularFile() || file.SizeWhenOpened() < MovieSignature.size()) return;
  char start[MovieSignature.size()];
  WithFileLayer(name, [&] { file.ReadAt(0, start, sizeof start); });
  if (std::string_view(start, sizeof start) == MovieSignature) {
    throw CommandFailure(name, "is a chunk movie (CMV), not a packed movie (PMV): there is nothing to unpack");
  }
}

std::string Summary(const std::string& output, FrameSize size, std::size_t frames) {
  // One byte per chunk, so 10 frames of 80x50 add 40000 bytes to the header; the size is worked
  // out, not read from the file.
  const std::size_t frameBytes = static_cast<std::size_t>(size.Columns) * static_cast<std::size_t>(size.Rows);
  return output + ": " + std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
         std::to_string(size.Columns) + "x" + std::to_string(size.Rows) + " chunks, " +
         PassTimeText(PlayTiming{}, frames) + ", " + std::to_string(MovieHeaderBytes + frames * frameBytes) + " bytes";
}

}  // namespace

int RunUnpack(const SubcommandLine& line, CommandStreams& streams) {
  const FrameSize size = FrameSizeOption(line.Options, "size");
  const std::size_t chunks = static_cast<std::size_t>(size.Columns) * static_cast<std::size_t>(size.Rows);
  // The last chunks % 8 chunks of a frame are not stored; below 8 that is the whole frame, while 8
  // is the smallest count that passes.
  if (chunks < 8) throw UsageFailure("frames of fewer than 8 chunks leave nothing in a PMV file to unpack");
  const std::string& output = line.Output;
  const bool quiet = line.Quiet;
  const std::optional<std::string> nameWarning = CheckMovieOutputName(output);
  if (nameWarning && !quiet) WriteMessage(streams, "chunkmovie: warning: " + *nameWarning);

  // Every input is opened first, so a missing one stops the run before anything is written.
  std::vector<BinaryFile> inputs;
  for (const std::string& name : line.Inputs) {
    inputs.push_back(OpenInputFile(name));
    RefuseChunkMovie(inputs.back(), name);
  }

  MovieWriter movie(output, size);
  std::uint32_t frames = 0;  // written so far
  ProgressBar progress(streams, quiet);
  // Kept outside the file loop because a record changes the frame before it, so the second file's
  // first record builds on the first file's last frame.
  std::vector<std::uint8_t> frame(chunks, 0);  // the frame before the first is all 0
  const std::string sizeText = std::to_string(size.Columns) + "x" + std::to_string(size.Rows);
  std::optional<CommandFailure> failure;
  for (std::size_t i = 0; i < inputs.size() && !failure; ++i) {
    const std::string& name = line.Inputs[i];
    PackedRecordReader reader(inputs[i], size.Columns, size.Rows);
    for (std::size_t record = 1;; ++record) {
      RecordEnd end = RecordEnd::EndOfFile;
      WithFileLayer(name, [&] { end = reader.ReadOnto(frame.data()); });
      if (end == RecordEnd::EndOfFile) break;
      // frames runs on across files while record restarts: after a file of 300 records, the next
      // one begins at frame 301, its 1st record.
      const std::string where =
          "frame " + std::to_string(frames + 1) + " (the " + Ordinal(record) + " record of this file)";
      if (end != RecordEnd::Whole) {
        const std::string part = end == RecordEnd::CutInMask ? "mask" : "levels";
        failure.emplace(name, "the file ends inside the " + part + " of " + where + ": not a whole record for " +
                                  sizeText + " frames (is --size right?); " + FramesBefore(frames, output));
        break;
      }
      // Tested only once another whole record has been read, so a movie of exactly MaxMovieFrames
      // frames succeeds.
      if (frames == MaxMovieFrames) {
        failure.emplace(name, "more than " + std::to_string(MaxMovieFrames) + " frames, more than a movie holds, at " +
                                  where + "; " + FramesBefore(frames, output));
        break;
      }
      movie.Write(frame.data());
      progress.Update(++frames);
    }
  }
  // Reached after a failure too, which is what makes the closing words of its message true. The
  // cast relies on MaxMovieFrames fitting in 16 bits.
  movie.Finish(static_cast<std::uint16_t>(frames));
  progress.Finish();
  // A 9x5 frame has 45 chunks, so its last 5 are named here; 80x50 gives 4000, a multiple of 8,
  // and no note.
  if (chunks % 8 != 0 && !quiet) {
    WriteMessage(streams, "chunkmovie unpack: note: a PMV file does not store the last " + std::to_string(chunks % 8) +
                              " chunks of every " + sizeText + " frame; they are 0 in " + output);
  }
  if (failure) throw *failure;
  if (!quiet) WriteMessage(streams, Summary(output, size, frames));
  return ExitDone;
}
