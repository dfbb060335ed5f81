#pragma once
// Runs a child process on a new pseudo-terminal and records what it shows
// there and down a pipe, typing keys once it has taken the terminal.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The alternate screen's sequences: taking the terminal and giving it back.
inline constexpr std::string_view EnterScreen = "\x1b[?1049h";
inline constexpr std::string_view LeaveScreen = "\x1b[?1049l";

// Where the child's standard input and output lead.
enum class Wiring {
  Terminal,         // both are the terminal
  OutputPiped,      // input the terminal, output a pipe (`chunkplay M.CMV | tee log`)
  InputEnded,       // input /dev/null, output the terminal (a step of a workflow preset)
  NeitherTerminal,  // input /dev/null, output a pipe, the terminal still the controlling one
  NoTerminal        // input /dev/null, output and errors a pipe, no controlling terminal at all
};

struct TerminalRun {
  std::string Output;       // what reached the terminal
  std::string PipedOutput;  // what reached the pipe
  double Seconds = 0;       // from the start to the child's end
  double CpuSeconds = 0;    // the child's user and system time
  int ExitCode = -1;        // -1 when it did not end by itself before the deadline
  bool SettingsRestored = false;
  bool InputLeftOver = false;
};

struct Typing {
  std::string Keys;                            // typed one byte every 50 ms
  std::chrono::milliseconds FirstKeyAfter{0};  // once the child entered the alternate screen
  std::chrono::milliseconds Deadline{20'000};  // then the child is killed
};

// `child` runs in the forked process and must not return; it ends with _exit.
TerminalRun RunOnPseudoTerminal(const std::function<void()>& child, Wiring wiring, const Typing& typing);

// Why no pseudo-terminal opens here ("... (is /dev/pts mounted?)"); nothing when one does.
std::optional<std::string> PseudoTerminalMissing();

// A test that needs a pseudo-terminal is skipped with the reason where none opens.
#define SKIP_WITHOUT_PSEUDO_TERMINAL() \
  if (const std::optional<std::string> why = PseudoTerminalMissing()) GTEST_SKIP() << *why
