#pragma once
// Runs a tool as a real process would be run: in a forked child, on the host
// platform (no screen), with the signals at their defaults, its standard
// input and output wired as the test asks, and breaks (SIGINT) sent at given
// moments or once the test says so. The parent collects what the child
// printed, how it ended and how much processor time it used.

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ChildSetup {
  std::string Input = "/dev/null";  // opened as standard input (ignored when KeepInputOpen)
  bool KeepInputOpen = false;       // standard input a pipe nobody writes to and that stays open
  bool CloseOutput = false;         // standard output a pipe whose reading end is already closed
  rlim_t FileSizeLimit = RLIM_INFINITY;
  std::vector<std::chrono::milliseconds> Breaks;  // after the start, in order
  std::function<bool()> BreakWhen;                // asked while the child runs: one break once it says yes
};

struct ChildEnd {
  int ExitCode = -1;  // -1 when ended by a signal
  int Signal = 0;
  std::string Output;
  double SecondsAfterLastBreak = 0;  // from the last break sent to the end
  double WallSeconds = 0;
  double CpuSeconds = 0;  // user and system
};

using ChildTool = std::function<int(Platform&)>;
// The child is killed after 20 seconds; the end then shows SIGKILL.
ChildEnd RunInChild(const ChildTool& tool, const ChildSetup& setup = {});
