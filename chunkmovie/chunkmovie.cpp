/*
 * Picks the subcommand named by the first argument, hands it the remaining ones and turns the
 * failures it throws into a message and an exit code. Requests for the general help or the version
 * are answered before the list of subcommands is searched.
 */
#include "chunkmovie/chunkmovie.h"

#include <algorithm>
#include <csignal>
#include <new>

#include "chunkmovie/command_line/subcommands.h"
#include "lib/exit_report.h"

#ifndef CHUNKMOVIE_VERSION
// Must be a string literal, as it is joined to its neighbours when the version is printed.
#define CHUNKMOVIE_VERSION "unknown"
#endif

namespace {

std::string MainHelp() {
  std::string text =
      "Usage: chunkmovie SUBCOMMAND [OPTIONS] [FILE...]\n"
      "Makes chunk movies out of pictures and videos, and shows what a movie holds.\n"
      "\nSubcommands:\n";
  std::size_t width = 0;
  for (const Subcommand& subcommand : Subcommands()) width = std::max(width, subcommand.Name.size());
  for (const Subcommand& subcommand : Subcommands()) {
    // Pads names to the longest plus two: if that has 6 letters, a name of 4 gets 4 spaces.
    text += "  " + std::string(subcommand.Name) + std::string(width - subcommand.Name.size() + 2, ' ') +
            std::string(subcommand.Summary) + "\n";
  }
  text +=
      "\nOptions:\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and exit\n"
      "\n'chunkmovie SUBCOMMAND --help' shows a subcommand's options and examples.\n";
  return text;
}

// Matches the whole name only, and gives null when there is none.
const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& subcommand : Subcommands()) {
    if (subcommand.Name == name) return &subcommand;
  }
  return nullptr;
}

// Exceptions other than those caught here pass on to the caller.
int RunSubcommand(const Subcommand& subcommand, const Arguments& arguments, CommandStreams& streams) {
  const std::string name(subcommand.Name);
  try {
    const std::optional<SubcommandLine> line = CheckLine(arguments, *subcommand.Help, subcommand.Line, streams);
    if (!line) return ExitDone;  // the help was asked for, and shown
    return subcommand.Run(*line, streams);
  } catch (const UsageFailure& failure) {
    WriteMessage(streams, "chunkmovie " + name + ": " + failure.what() + " (see 'chunkmovie " + name + " --help')");
    return failure.Code;
  } catch (const CommandFailure& failure) {
    ReportFailure(failure, streams);
    return failure.Code;
  } catch (const ProgramHalt& halt) {
    // An end raised by the library where no file was at hand to name.
    std::string cause(ErrorMessage(halt.Code).value_or(ExitReportModule().ErrorDetail));
    // The cause is the text for the halt's code or, if it has none, the detail kept in the exit
    // report.
    WriteMessage(streams, "chunkmovie " + name + ": " + cause);
    return ExitFailed;
  } catch (const std::bad_alloc&) {
    WriteMessage(streams, "chunkmovie " + name + ": out of memory");
    return ExitFailed;
  }
}

}  // namespace

int RunChunkmovie(const Arguments& arguments, CommandStreams& streams) {
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
    streams.Out(MainHelp());
    return ExitDone;
  }
  if (arguments[0] == "--version" || arguments[0] == "-V") {
    streams.Out("chunkmovie " CHUNKMOVIE_VERSION "\n");
    return ExitDone;
  }
  // "chunkmovie help import" is "chunkmovie import --help".
  if (arguments[0] == "help") {
    if (arguments.size() == 1) return RunChunkmovie({"--help"}, streams);
    // Words after the second are dropped. "help help" comes back here as "help --help" and ends at
    // the general help.
    return RunChunkmovie({arguments[1], "--help"}, streams);
  }
  const Subcommand* subcommand = FindSubcommand(arguments[0]);
  if (subcommand == nullptr) {
    // A leading dash changes only the wording; the exit code is the same.
    const std::string what = arguments[0].starts_with("-") ? "unknown option" : "no subcommand";
    WriteMessage(streams, "chunkmovie: " + what + " '" + arguments[0] + "' (see 'chunkmovie --help')");
    return ExitBadUsage;
  }
  return RunSubcommand(*subcommand, Arguments(arguments.begin() + 1, arguments.end()), streams);
}

// With these signals ignored, a write past the file size limit or into a closed pipe returns an
// error instead of killing the process. This holds for the whole process, and must be set before
// the first such write.
void TakeFailedWritesAsErrors() {
  for (int signal : {SIGXFSZ, SIGPIPE}) std::signal(signal, SIG_IGN);
}
