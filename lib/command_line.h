#pragma once
// The number syntax shared by the tools' options and frame counts: leading
// blanks, an optional "+" or "-", then decimal digits or "$" and hexadecimal
// digits, and nothing after them. The value must fit in 32 signed bits
// ("$7FFFFFFF" does, "$FFFFFFFF" does not); its low 16 bits are taken as
// unsigned, so "-1" is 65535.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::optional<std::uint16_t> ParseCommandNumber(std::string_view text);

// Ends the program with code 255 and "Invalid parameter: " and the parameter.
[[noreturn]] void InvalidParameter(std::string_view parameter);

// A number parameter; anything else is an invalid parameter.
std::uint16_t ParameterNumber(std::string_view parameter);

// An option: "/", a letter in either case, then its value, if any.
struct CommandOption {
  std::string_view Parameter;  // the whole parameter, as the messages show it
  char Letter;                 // in upper case
  std::string_view Value;      // what follows the letter
};

// A parameter of fewer than two characters or without the "/" is an invalid parameter.
CommandOption SplitOption(std::string_view parameter);

// The option's value as a number; anything else makes the option invalid.
std::uint16_t OptionNumber(const CommandOption& option);

// A tool's parameters, without the program name.
using Arguments = std::vector<std::string>;
Arguments ArgumentsFromMain(int argc, char** argv);
