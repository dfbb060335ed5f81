#pragma once
// The number syntax shared by the tools' options and frame counts: leading
// blanks, an optional "+" or "-", then decimal digits or "$" and hexadecimal
// digits, and nothing after them. Its low 16 bits are taken as unsigned, so
// "-1" is 65535. How far the value may reach is the range's matter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A decimal value must always fit in 32 signed bits. A hexadecimal one must
// too for the frame counts ("$7FFFFFFF" does, "$FFFFFFFF" does not); the
// options may use all 32 bits ("$FFFFFFFF" is 65535, "$FFFF0010" is 16, and
// "-$FFFFFFFF" is 1).
enum class NumberRange { Signed32, HexAll32 };

std::optional<std::uint16_t> ParseCommandNumber(std::string_view text, NumberRange range);

// Ends the program with code 255 and "Invalid parameter: " and the parameter.
[[noreturn]] void InvalidParameter(std::string_view parameter);

// A number parameter; anything else is an invalid parameter.
std::uint16_t ParameterNumber(std::string_view parameter, NumberRange range);

// An option: "/", a letter in either case, then its value, if any.
struct CommandOption {
  std::string_view Parameter;  // the whole parameter, as the messages show it
  char Letter;                 // in upper case
  std::string_view Value;      // what follows the letter
};

// A parameter of fewer than two characters or without the "/" is an invalid parameter.
CommandOption SplitOption(std::string_view parameter);

// The option's value as a number; anything else makes the option invalid.
std::uint16_t OptionNumber(const CommandOption& option, NumberRange range);

// A tool's parameters, without the program name.
using Arguments = std::vector<std::string>;
Arguments ArgumentsFromMain(int argc, char** argv);

// Without parameters, or with "--help" or "-h" as the only one, shows the
// tool's usage; with "--version" as the only one, prints the tool's name and
// the project's version. Either ends the program with 0. Anything else
// returns and keeps the meaning the tool gives it.
void AnswerUsageRequests(const Arguments& arguments, std::string_view toolName, void (*showUsage)());
