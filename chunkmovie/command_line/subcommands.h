#pragma once
// The subcommands of chunkmovie, one row each: its name, its help, what its
// command line must hold and the function that does the work. Adding one is
// a row here and its own files.

#include <span>
#include <string_view>

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/subcommand_line.h"

using SubcommandRun = int (*)(const SubcommandLine& line, CommandStreams& streams);

struct Subcommand {
  std::string_view Name;
  std::string_view Summary;  // one line for chunkmovie --help
  const HelpScreen* Help;    // its options, for the parser and for --help
  LineRules Line;
  SubcommandRun Run;  // with the line checked
};

std::span<const Subcommand> Subcommands();
