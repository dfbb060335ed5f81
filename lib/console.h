#pragma once
// Text console: plain bytes on standard output, flushed at every write.
// One column back is a backspace, column 1 a carriage return. Every write
// first looks for a pending break, which ends the program with code 255.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text = {});
void ConsoleColumnBack();  // the next character replaces the one before

// A tool run without parameters: its title, an empty line, its usage lines
// and one more empty line, then the end with code 0.
[[noreturn]] void HaltWithUsage(std::string_view title, std::initializer_list<std::string_view> lines);

// Ends the program with code 255 ("^C" and a line break first) if a break is pending.
void PollBreak();

// The turning progress character: "|/-\" in one column, turned in place.
class Spinner {
 public:
  // The character shown before the first turn.
  char Shown() const { return Characters[position_]; }
  // One turn: a column back and the next character.
  std::string Turn() {
    position_ = (position_ + 1) % Characters.size();
    return std::string{'\b', Characters[position_]};
  }

 private:
  static constexpr std::string_view Characters = "|/-\\";
  std::size_t position_ = 0;
};
