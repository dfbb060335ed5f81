#pragma once
// Where chunkmovie's words go: standard output for what the user asked for
// (info reports), standard error for errors, warnings and the progress bar.
// The tests give it a pair of strings instead of the process's streams.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CommandStreams {
 public:
  virtual ~CommandStreams() = default;
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
  // A progress bar is drawn only on a terminal, never into a pipe or a log.
  virtual bool ErrIsTerminal() = 0;
  // The terminal's width, so that a progress line never wraps; 80 when unknown.
  virtual std::size_t ErrColumns() = 0;
};

// One line of words for the user on standard error (an error, a warning, a
// note), ended here with a newline. Such a line quotes file names and text
// from outside, so every control byte in it is shown in caret form ("^[") and
// none can move the cursor or send the terminal a command.
void WriteMessage(CommandStreams& streams, std::string_view line);

// The process's standard output and standard error.
std::unique_ptr<CommandStreams> MakeStandardStreams();

// Both streams kept as text, standard error optionally posing as a terminal.
class CapturedStreams final : public CommandStreams {
 public:
  void Out(std::string_view text) override { out += text; }
  void Err(std::string_view text) override { err += text; }
  bool ErrIsTerminal() override { return terminal; }
  std::size_t ErrColumns() override { return columns; }
  std::string out;
  std::string err;
  bool terminal = false;
  std::size_t columns = 80;
};
