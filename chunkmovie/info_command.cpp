/*
 * Runs the info subcommand: it parses the options, answers help at once, then tells each file's
 * kind from its first bytes and hands movies to ReportMovie. Problems with a file travel up as
 * CommandFailure and are caught file by file, so one bad file does not stop the rest. Quiet swaps
 * only the streams the reports go to; failures still reach the real ones.
 */
#include "chunkmovie/info_command.h"

#include <array>
#include <cstring>

#include "chunkmovie/command_failure.h"
#include "chunkmovie/file_access.h"
#include "chunkmovie/help_screen.h"
#include "chunkmovie/movie_info.h"
#include "chunkmovie/subcommands.h"
#include "lib/chunk_movie.h"

namespace {

constexpr std::array InfoOptions = {
    HelpOption,
    QuietOption,
};

constexpr std::array InfoExamples = {
    HelpExample{"chunkmovie info clip.cmv", "frames, size, completeness, levels and play time of a movie"},
};

constexpr HelpScreen InfoHelp{
    "chunkmovie info [OPTIONS] FILE...",
    "Shows what each chunk movie (CMV) holds and whether it is sound.",
    InfoOptions,
    InfoExamples,
};

enum class FileKind { Movie, Unknown };

FileKind KindOf(const std::string& name) {
  BinaryFile file = OpenInputFile(name);
  char start[MovieSignature.size()] = {};
  std::size_t got = 0;
  WithFileLayer(name, [&] { got = file.ReadUpTo(start, sizeof start); });
  // A file shorter than the signature is of unknown kind, not a read error.
  if (got == sizeof start && std::string_view(start, sizeof start) == MovieSignature) return FileKind::Movie;
  return FileKind::Unknown;
}

void ReportFile(const std::string& name, CommandStreams& streams) {
  switch (KindOf(name)) {
    case FileKind::Movie:
      ReportMovie(name, streams);
      return;
    case FileKind::Unknown:
      break;
  }
  throw CommandFailure(name, "not a chunk movie (it does not start with \"ChunkMovie\")");
}

}  // namespace

int RunInfo(const Arguments& arguments, CommandStreams& streams) {
  const ParsedOptions options = ParseOptions(arguments, InfoOptions);
  // Tested before the operands, so help needs no file name.
  if (options.Has("help")) {
    streams.Out(FormatHelp(InfoHelp));
    return ExitDone;
  }
  if (options.Operands.empty()) throw UsageFailure("no file given");

  // Quiet: the exit code and the errors only.
  CapturedStreams silenced;
  CommandStreams& reports = options.Has("quiet") ? silenced : streams;
  int code = ExitDone;
  for (const std::string& name : options.Operands) {
    try {
      ReportFile(name, reports);
    } catch (const CommandFailure& failure) {
      ReportFailure(failure, streams);
      // Stays set, so a sound file later in the list does not hide an earlier failure.
      code = ExitFailed;
    }
  }
  return code;
}
