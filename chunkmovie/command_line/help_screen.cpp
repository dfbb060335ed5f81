/*
 * Lays out help text from a subcommand's option table, the same table its command line is parsed
 * with, so the two cannot drift apart. Parsing comes first, so a mistake elsewhere on the line
 * throws even when --help is present.
 */
#include "chunkmovie/command_line/help_screen.h"

#include <algorithm>

namespace {

std::string OptionColumn(const OptionSpec& option) {
  // Four spaces stand in for "-q, ", so long names line up with or without a short form.
  std::string column = option.Short != 0 ? std::string{'-', option.Short, ','} + " " : "    ";
  column += "--";
  column += option.Long;
  if (!option.Value.empty()) {
    column += ' ';
    column += option.Value;
  }
  return column;
}

}  // namespace

std::string FormatHelp(const HelpScreen& screen) {
  std::string text = "Usage: " + std::string(screen.Synopsis) + "\n" + std::string(screen.Summary) + "\n";
  if (!screen.Options.empty()) {
    std::size_t width = 0;
    for (const OptionSpec& option : screen.Options) width = std::max(width, OptionColumn(option).size());
    text += "\nOptions:\n";
    for (const OptionSpec& option : screen.Options) {
      const std::string column = OptionColumn(option);
      // The width is the longest column, so the subtraction cannot wrap. With "-h, --help" (10)
      // and "-q, --quiet" (11), the first gets 3 spaces and the second 2.
      text += "  " + column + std::string(width - column.size() + 2, ' ') + std::string(option.Help) + "\n";
    }
  }
  if (!screen.Examples.empty()) {
    text += "\nExamples:\n";
    for (const HelpExample& example : screen.Examples) {
      text += "  " + std::string(example.Command) + "\n      " + std::string(example.What) + "\n";
    }
  }
  return text;
}

std::optional<ParsedOptions> ParseOptionsOrShowHelp(const Arguments& arguments, const HelpScreen& screen,
                                                    CommandStreams& streams) {
  ParsedOptions options = ParseOptions(arguments, screen.Options);
  if (!options.Has("help")) return options;
  streams.Out(FormatHelp(screen));
  return std::nullopt;
}
