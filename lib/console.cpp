/*
 * Passes text to the current platform, but polls for a break first, so ConsoleWrite may leave by
 * HaltProgram instead of returning.
 */
#include "lib/console.h"

#include <string>

#include "lib/exit_report.h"
#include "lib/program_platform.h"

void PollBreak() {
  Platform& platform = CurrentPlatform();
  if (!platform.BreakPending()) return;
  // Cleared before the halt, or a cleanup hook that writes text would meet the same break again.
  platform.ClearBreak();
  platform.WriteConsole("^C\n");
  HaltProgram(OwnMessage);
}

void ConsoleWrite(std::string_view text) {
  PollBreak();
  CurrentPlatform().WriteConsole(text);
}

void ConsoleWriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  ConsoleWrite(line);
}

void HaltWithUsage(std::string_view title, std::initializer_list<std::string_view> lines) {
  ConsoleWriteLine(title);
  ConsoleWriteLine();
  for (std::string_view line : lines) ConsoleWriteLine(line);
  ConsoleWriteLine();
  HaltProgram(ExitOk);
}

void ConsoleColumnBack() { ConsoleWrite("\b"); }
