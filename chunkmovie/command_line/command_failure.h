#pragma once
// How a chunkmovie run fails: an exception carried up to RunChunkmovie, which
// prints it once as "chunkmovie: SUBJECT: CAUSE" (SUBJECT is usually a file,
// its control bytes shown in caret form) and ends with its code. Nothing is printed where the failure happens.

#include <stdexcept>
#include <string>

// Exit codes: 0 only when everything asked for was done.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 255;  // bad input, a failed read or write, an unsound file
inline constexpr int ExitBadUsage = 2;  // the command line itself is wrong

struct CommandFailure : std::runtime_error {
  CommandFailure(std::string subject, const std::string& cause, int code = ExitFailed)
      : std::runtime_error(cause), Subject(std::move(subject)), Code(code) {}
  std::string Subject;  // empty when the failure concerns no one file
  int Code;
};

// A command line that cannot be followed; the message ends with a hint to the subcommand's help.
struct UsageFailure : CommandFailure {
  explicit UsageFailure(const std::string& cause) : CommandFailure("", cause, ExitBadUsage) {}
};
