/*
 * Holds the fixed table of subcommands, handed out as a read-only span, and words the failures
 * that are reported without ending a run.
 */
#include "chunkmovie/subcommands.h"

#include <array>

#include "chunkmovie/export_command.h"
#include "chunkmovie/import_command.h"
#include "chunkmovie/info_command.h"
#include "chunkmovie/unpack_command.h"

namespace {

constexpr std::array SubcommandTable = {
    Subcommand{"import", "make a chunk movie of pictures and videos", RunImport},
    Subcommand{"info", "show what movies hold and whether they are sound", RunInfo},
    Subcommand{"export", "write what chunkplay shows as a GIF, an animated PNG or a video", RunExport},
    Subcommand{"unpack", "turn packed movies (PMV) back into a chunk movie", RunUnpack},
};

}  // namespace

// The span only points into the table, whose static storage keeps it valid for the whole run.
std::span<const Subcommand> Subcommands() { return SubcommandTable; }

void ReportFailure(const CommandFailure& failure, CommandStreams& streams) {
  std::string line = "chunkmovie: ";
  // Without a subject the line is "chunkmovie: cause", with no empty name between colons.
  if (!failure.Subject.empty()) line += failure.Subject + ": ";
  WriteMessage(streams, line + failure.what());
}
