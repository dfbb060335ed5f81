#include "lib/command_line.h"

#include "lib/exit_report.h"

namespace {

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::uint16_t> ParseCommandNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  }
  if (pos == text.size()) return std::nullopt;

  // The value, decimal or hexadecimal, must fit in 32 signed bits.
  const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > limit) return std::nullopt;
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
  return static_cast<std::uint16_t>(bits & 0xFFFF);
}

void InvalidParameter(std::string_view parameter) {
  HaltWithDetail(OwnMessage, "Invalid parameter: " + std::string(parameter));
}

std::uint16_t ParameterNumber(std::string_view parameter) {
  const std::optional<std::uint16_t> value = ParseCommandNumber(parameter);
  if (!value) InvalidParameter(parameter);
  return *value;
}

CommandOption SplitOption(std::string_view parameter) {
  if (parameter.size() < 2 || parameter[0] != '/') InvalidParameter(parameter);
  return {parameter, UpperCase(parameter[1]), parameter.substr(2)};
}

std::uint16_t OptionNumber(const CommandOption& option) {
  const std::optional<std::uint16_t> value = ParseCommandNumber(option.Value);
  if (!value) InvalidParameter(option.Parameter);
  return *value;
}

Arguments ArgumentsFromMain(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}
