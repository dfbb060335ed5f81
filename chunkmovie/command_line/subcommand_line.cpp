/*
 * Turns raw arguments into a SubcommandLine, or throws a UsageFailure at the first rule they
 * break. CheckLine parses the options, then tests the inputs, the output and how the two relate;
 * ReportFailure prints a failure the run survives.
 */
#include "chunkmovie/command_line/subcommand_line.h"

#include "chunkmovie/command_line/file_access.h"

std::optional<SubcommandLine> CheckLine(const Arguments& arguments, const HelpScreen& help, const LineRules& rules,
                                        CommandStreams& streams) {
  std::optional<ParsedOptions> options = ParseOptionsOrShowHelp(arguments, help, streams);
  if (!options) return std::nullopt;
  SubcommandLine line;
  line.Inputs = options->Operands;
  if (line.Inputs.empty()) throw UsageFailure(std::string(rules.NoInput));
  if (!rules.OneAtATime.empty() && line.Inputs.size() > 1) {
    throw UsageFailure(std::string(rules.OneAtATime) + " ('" + line.Inputs[1] + "' is more)");
  }
  // An empty NoOutput marks a subcommand that writes nothing: the checks of -o are skipped and
  // Output stays empty.
  if (!rules.NoOutput.empty()) {
    // An empty name (an unset shell variable) names no file: it is no output.
    line.Output = options->Value("output").value_or("");
    if (line.Output.empty()) throw UsageFailure(std::string(rules.NoOutput));
    if (rules.WritesKindOf != nullptr && !rules.WritesKindOf(line.Output)) {
      throw UsageFailure("'" + line.Output + "': " + std::string(rules.OtherKind));
    }
  }
  RefuseEmptyNames(line.Inputs);
  if (!rules.NoOutput.empty()) {
    RefuseDashNames(line.Output, line.Inputs);
    RefuseOutputAmongInputs(line.Output, line.Inputs);
  }
  line.Quiet = options->Has("quiet");
  // Moved last, since Value and Has above still read the options.
  line.Options = std::move(*options);
  return line;
}

void ReportFailure(const CommandFailure& failure, CommandStreams& streams) {
  std::string line = "chunkmovie: ";
  if (!failure.Subject.empty()) line += failure.Subject + ": ";
  WriteMessage(streams, line + failure.what());
}
