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

// A tool's parameters, without the program name.
using Arguments = std::vector<std::string>;
Arguments ArgumentsFromMain(int argc, char** argv);
