/*
 * Reports on each input file by its kind and carries on after a file that fails. RunInfo reads the
 * frame size once and passes each name to ReportFile, which asks KindOf for the kind and calls the
 * matching report. Failures travel as CommandFailure exceptions back to the loop in RunInfo, which
 * prints them and remembers the failed exit code.
 */
#include "chunkmovie/info/info_command.h"

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/option_values.h"
#include "chunkmovie/info/movie_info.h"
#include "chunkmovie/info/packed_info.h"
#include "chunkmovie/info/picture_info.h"
#include "lib/formats/chunk_movie.h"
#include "lib/formats/pcx_format.h"

namespace {

constexpr std::array InfoOptions = {
    OptionSpec{"size", 's', "WxH", "the frame size of packed movies (PMV), in chunks"},
    QuietOption,
    HelpOption,
};

constexpr std::array InfoExamples = {
    HelpExample{"chunkmovie info clip.cmv", "frames, size, completeness, levels and play time of a movie"},
    HelpExample{"chunkmovie info frame0001.pcx", "whether frameforge takes a picture, and why not"},
    HelpExample{"chunkmovie info --size 80x50 clip01.pmv clip02.pmv", "records of packed movies of 80x50 chunks"},
};

}  // namespace

// Stands outside the unnamed namespaces because the header declares it extern, while the tables it
// refers to stay private to this source.
constexpr HelpScreen InfoHelp{
    "chunkmovie info [OPTIONS] FILE...",
    "Shows what chunk movies (CMV), PCX pictures and packed movies (PMV) hold, and whether the tools take them.\n"
    "The exit code is 0 only when every file is sound.",
    InfoOptions,
    InfoExamples,
};

namespace {

enum class FileKind { Movie, Picture, Packed, Unknown };

// Compares the last four characters in any case, so "CLIP.PMV" counts as packed. The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes outside
// ASCII can be where char is signed.
bool NamedPacked(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".pmv";
}

// By the first bytes: a movie's signature, a PCX picture's manufacturer byte;
// a packed movie has no signature, so it goes by its name or by --size.
FileKind KindOf(const std::string& name, bool sizeGiven) {
  BinaryFile file = OpenInputFile(name);
  // The kind is read from the first bytes and the report opens the file again, which a pipe cannot give twice.
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    throw CommandFailure(name, "not a regular file (info reads a file twice, so not from a pipe or a device)");
  }
  char start[MovieSignature.size()] = {};
  std::size_t got = 0;
  WithFileLayer(name, [&] { got = file.ReadUpTo(start, sizeof start); });
  // The order of these tests matters. The signature beats the name, so a chunk movie called x.pmv
  // is still read as a movie. The name beats the picture byte, because packed data may happen to
  // begin with that value. --size decides last, so giving it for a mixed list does not turn movies
  // or pictures into packed files.
  if (got == sizeof start && std::string_view(start, sizeof start) == MovieSignature) return FileKind::Movie;
  if (NamedPacked(name)) return FileKind::Packed;
  if (got > 0 && static_cast<std::uint8_t>(start[0]) == PcxManufacturer) return FileKind::Picture;
  return sizeGiven ? FileKind::Packed : FileKind::Unknown;
}

void ReportFile(const std::string& name, const std::optional<FrameSize>& size, CommandStreams& streams, bool quiet) {
  switch (KindOf(name, size.has_value())) {
    case FileKind::Movie:
      ReportMovie(name, streams);
      return;
    case FileKind::Picture:
      ReportPicture(name, streams, quiet);
      return;
    case FileKind::Packed:
      if (!size) throw CommandFailure(name, "a packed movie has no frame size of its own: give it with --size WxH");
      ReportPacked(name, *size, streams);
      return;
    case FileKind::Unknown:
      break;
  }
  // Reached only for Unknown, as the other cases return or throw.
  throw CommandFailure(name, "not a chunk movie or a PCX picture (for a packed movie give --size WxH)");
}

}  // namespace

int RunInfo(const SubcommandLine& line, CommandStreams& streams) {
  std::optional<FrameSize> size;
  // Parsed before the loop and outside its try, so a size that is refused ends the command before
  // a file is opened.
  if (auto text = line.Options.Value("size")) size = ParseFrameSize("size", *text);
  // Quiet: the exit code and the errors only.
  const bool quiet = line.Quiet;
  // Takes the reports when quiet, including warnings written to the same streams; failures below
  // go to the real streams.
  CapturedStreams silenced;
  CommandStreams& reports = quiet ? silenced : streams;
  int code = ExitDone;
  for (const std::string& name : line.Inputs) {
    try {
      ReportFile(name, size, reports, quiet);
    } catch (const CommandFailure& failure) {
      ReportFailure(failure, streams);
      // Stays failed even when later files are sound.
      code = ExitFailed;
    }
  }
  return code;
}
