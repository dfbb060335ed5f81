#include "chunkmovie/subcommands.h"

#include <array>

#include "chunkmovie/info_command.h"

namespace {

constexpr std::array SubcommandTable = {
    Subcommand{"info", "show what movies hold and whether they are sound", RunInfo},
};

}  // namespace

std::span<const Subcommand> Subcommands() { return SubcommandTable; }

void ReportFailure(const CommandFailure& failure, CommandStreams& streams) {
  std::string line = "chunkmovie: ";
  if (!failure.Subject.empty()) line += failure.Subject + ": ";
  streams.Err(line + failure.what() + "\n");
}
