#pragma once
// The subcommands of chunkmovie, one row each: adding one is a row here and
// its own files.

#include <span>
#include <string_view>

#include "chunkmovie/command_failure.h"
#include "chunkmovie/command_streams.h"
#include "lib/command_line.h"

using SubcommandRun = int (*)(const Arguments& arguments, CommandStreams& streams);

struct Subcommand {
  std::string_view Name;
  std::string_view Summary;  // one line for chunkmovie --help
  SubcommandRun Run;
};

std::span<const Subcommand> Subcommands();

// "chunkmovie: FILE: cause" on standard error, for a failure that does not end the run.
void ReportFailure(const CommandFailure& failure, CommandStreams& streams);
