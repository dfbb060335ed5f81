/*
 * Rebuilds full frames from packed records and appends them to a chunk movie kept under a
 * temporary name until it is complete. RunUnpack drives it: each record is read onto the same
 * frame buffer, which MovieWriter then writes and counts. The count is known only at the end, so
 * closing the writer goes back to fill it in, and committing the output comes after that. A bad
 * record ends the reading, but the movie is still closed and committed before the failure is
 * thrown.
 */
#include "chunkmovie/unpack_command.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "chunkmovie/command_failure.h"
#include "chunkmovie/file_access.h"
#include "chunkmovie/help_screen.h"
#include "chunkmovie/movie_output_name.h"
#include "chunkmovie/option_values.h"
#include "chunkmovie/pending_output.h"
#include "chunkmovie/play_time.h"
#include "chunkmovie/progress_bar.h"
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

constexpr HelpScreen UnpackHelp{
    "chunkmovie unpack [OPTIONS] PACKED.pmv... --size WxH -o MOVIE.cmv",
    "Turns packed movies (PMV) back into a chunk movie; the chunks a PMV does not store come out as 0.",
    UnpackOptions,
    UnpackExamples,
};

namespace {

constexpr std::size_t MaxFrames = 65535;  // what a movie's header can count

std::string Ordinal(std::size_t n) {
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

// The movie being written: the header first, with the frame count put in when it is known.
class MovieWriter {
 public:
  // Errors name the requested output, since path is a temporary name the user never gave. The
  // sizes must be in header_ before CreateChunkMovie gets it.
  MovieWriter(const std::string& path, const std::string& shownName, ChunkSize size) : shownName_(shownName) {
    header_.XSize = size.Width;
    header_.YSize = size.Height;
    WithFileLayer(shownName_, [&] { file_ = CreateChunkMovie(path, header_); });
  }
  void Append(const std::uint8_t* frame) {
    // frame must hold Header().FrameBytes() bytes; it is counted only once the write has returned.
    WithFileLayer(shownName_, [&] { WriteChunkFrame(file_, header_, frame); });
    ++frames_;
  }
  std::size_t Frames() const { return frames_; }
  const MovieHeader& Header() const { return header_; }
  void Close() {
    WithFileLayer(shownName_, [&] {
      // Low byte first: 300 frames, 0x012C, go out as 2C 01. Two bytes hold at most 65535, a limit
      // the caller keeps; 65536 would be stored as 0.
      const std::uint8_t count[2] = {static_cast<std::uint8_t>(frames_ & 0xFF),
                                     static_cast<std::uint8_t>(frames_ >> 8)};
      // The count sits right after the signature, so only those two bytes are overwritten.
      file_.Seek(MovieSignature.size());
      file_.Write(count, sizeof count);
      file_.Close();
    });
  }

 private:
  std::string shownName_;
  MovieHeader header_;
  BinaryFile file_;
  std::size_t frames_ = 0;
};

// A chunk movie read as packed records would give frames of garbage, so one
// is named as what it is. A pipe cannot be looked into before it is read.
void RefuseChunkMovie(BinaryFile& file, const std::string& name) {
  // A file shorter than the signature cannot be a chunk movie, and leaving here keeps the read
  // below within the file.
  if (!file.IsRegularFile() || file.SizeWhenOpened() < MovieSignature.size()) return;
  char start[MovieSignature.size()];
  WithFileLayer(name, [&] { file.ReadAt(0, start, sizeof start); });
  if (std::string_view(start, sizeof start) == MovieSignature) {
    throw CommandFailure(name, "is a chunk movie (CMV), not a packed movie (PMV): there is nothing to unpack");
  }
}

std::string Summary(const std::string& output, const MovieHeader& header, std::size_t frames) {
  return output + ": " + std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
         std::to_string(header.XSize) + "x" + std::to_string(header.YSize) + " chunks, " +
         PassTimeText(PlayTiming{}, frames) + ", " + std::to_string(MovieHeaderBytes + frames * header.FrameBytes()) +
         " bytes";
}

}  // namespace

int RunUnpack(const SubcommandLine& line, CommandStreams& streams) {
  const ChunkSize size = ChunkSizeOption(line.Options, "size");
  const std::size_t chunks = std::size_t{size.Width} * size.Height;
  // A 7x1 frame would fall wholly into the unstored remainder of chunks % 8; 8x1 is enough.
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

  // Declared before movie, so if an exception leaves the function the writer and its open file are
  // destroyed first.
  PendingOutput pending(output);
  MovieWriter movie(pending.TemporaryName(), output, size);
  ProgressBar progress(streams, quiet);
  // Not cleared between files, since each record only alters what the previous one left here.
  std::vector<std::uint8_t> frame(chunks, 0);  // the frame before the first is all 0
  const std::string sizeText = std::to_string(size.Width) + "x" + std::to_string(size.Height);
  std::optional<CommandFailure> failure;
  for (std::size_t i = 0; i < inputs.size() && !failure; ++i) {
    const std::string& name = line.Inputs[i];
    PackedRecordReader reader(inputs[i], size.Width, size.Height);
    for (std::size_t record = 1;; ++record) {
      RecordEnd end = RecordEnd::EndOfFile;
      WithFileLayer(name, [&] { end = reader.ReadOnto(frame.data()); });
      // A file ending between records is a normal end, so an empty input adds no frames and the
      // next file follows.
      if (end == RecordEnd::EndOfFile) break;
      const std::string where =
          "frame " + std::to_string(movie.Frames() + 1) + " (the " + Ordinal(record) + " record of this file)";
      // Leaving before Append keeps a half-read frame out of the movie; the set failure also stops
      // the outer loop.
      if (end != RecordEnd::Whole) {
        const std::string part = end == RecordEnd::CutInMask ? "mask" : "levels";
        failure.emplace(name, "the file ends inside the " + part + " of " + where + ": not a whole record for " +
                                  sizeText + " frames (is --size right?); " + FramesBefore(movie.Frames(), output));
        break;
      }
      if (movie.Frames() == MaxFrames) {
        failure.emplace(name, "more than " + std::to_string(MaxFrames) + " frames, more than a movie holds, at " +
                                  where + "; " + FramesBefore(movie.Frames(), output));
        break;
      }
      movie.Append(frame.data());
      progress.Update(movie.Frames());
    }
  }
  // Close must come before Commit, as it writes the frame count and closes the file.
  movie.Close();
  progress.Finish();
  // Also done after a failure, so the frames already read are kept under the output name the
  // message gives.
  pending.Commit();
  if (chunks % 8 != 0 && !quiet) {
    WriteMessage(streams, "chunkmovie unpack: note: a PMV file does not store the last " + std::to_string(chunks % 8) +
                              " chunks of every " + sizeText + " frame; they are 0 in " + output);
  }
  // Thrown last, so the note about unstored chunks still appears, but the summary does not.
  if (failure) throw *failure;
  if (!quiet) WriteMessage(streams, Summary(output, movie.Header(), movie.Frames()));
  return ExitDone;
}
