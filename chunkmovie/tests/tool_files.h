#pragma once
// Helpers for chunkmovie's tests: one run of the tool in-process, and the
// outside programs (ffmpeg, ImageMagick) that make real input files.

#include <string>

#include "lib/command_line.h"
#include "tests/test_files.h"

struct CliRun {
  int Code;
  std::string Out;
  std::string Err;
};

// Runs chunkmovie with these arguments; standard error poses as a terminal when asked.
CliRun RunCli(const Arguments& arguments, bool terminal = false);

// Runs a shell command quietly; true when it ends with 0.
bool RunShell(const std::string& command);

// The command put in single quotes for the shell.
std::string Quoted(const std::string& text);
