#pragma once
// A subcommand's --help: the synopsis, one line of what it does, its options
// with their defaults, and a few real examples.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/option_parser.h"

struct HelpExample {
  std::string_view Command;
  std::string_view What;
};

struct HelpScreen {
  std::string_view Synopsis;  // "chunkmovie info FILE..."
  std::string_view Summary;
  std::span<const OptionSpec> Options;
  std::span<const HelpExample> Examples;
};

std::string FormatHelp(const HelpScreen& screen);

// A subcommand's options read by its help screen's table; with --help among
// them the help goes to standard output instead and nothing is returned.
std::optional<ParsedOptions> ParseOptionsOrShowHelp(const Arguments& arguments, const HelpScreen& screen,
                                                    CommandStreams& streams);
