#pragma once
// A subcommand's command line, checked once for every subcommand before it
// runs: its options parsed by its help screen's table (or the help shown),
// then what its row of the subcommand table asks of the inputs and the
// output. Every mistake is a UsageFailure, so the same mistake gets the same
// answer (code 2) in every subcommand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/option_parser.h"
#include "lib/command_line.h"

// What a subcommand takes besides its options.
struct LineRules {
  std::string_view NoInput;     // the complaint when no input is given: "no movie given"
  std::string_view OneAtATime;  // the complaint about a second input ("one movie at a time"); empty: any number
  std::string_view NoOutput;    // the complaint when -o is missing or empty; empty when nothing is written
  // Whether an output name is of a kind the subcommand writes, and the complaint
  // ("name the output .gif, .png, .mp4 or .webm") when not; nullptr for any name.
  bool (*WritesKindOf)(std::string_view output) = nullptr;
  std::string_view OtherKind;
};

// A command line that passed the checks.
struct SubcommandLine {
  ParsedOptions Options;
  std::vector<std::string> Inputs;  // at least one, none empty and none "-"
  std::string Output;               // -o, not empty, not "-" and no input; empty when nothing is written
  bool Quiet = false;
};

// The command line checked by the help screen's options and the rules; nothing when it asked for --help,
// which is then shown.
std::optional<SubcommandLine> CheckLine(const Arguments& arguments, const HelpScreen& help, const LineRules& rules,
                                        CommandStreams& streams);

// "chunkmovie: FILE: cause" on standard error, for a failure that does not end the run.
void ReportFailure(const CommandFailure& failure, CommandStreams& streams);
