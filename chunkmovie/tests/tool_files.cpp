#include "chunkmovie/tests/tool_files.h"

#include <cstdlib>

#include "chunkmovie/chunkmovie.h"

CliRun RunCli(const Arguments& arguments, bool terminal) {
  CapturedStreams streams;
  streams.terminal = terminal;
  const int code = RunChunkmovie(arguments, streams);
  return {code, streams.out, streams.err};
}

bool RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
