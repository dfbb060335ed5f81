/*
 * Turns command line text into arguments, options and 16-bit numbers. SplitOption cuts an option
 * into its letter and value, and OptionNumber reads that value through ParseCommandNumber, as
 * ParameterNumber does for a plain parameter. Text that does not fit ends in InvalidParameter,
 * which halts with the whole parameter in its message.
 */
#include "lib/command_line.h"

#include "lib/console.h"
#include "lib/exit_report.h"

namespace {

// Gives -1 for a character that is no digit of the base: 'f' is 15, accepted in base 16 but
// refused in base 10.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Accepts leading spaces, one sign, then "$" for hexadecimal, in that order; trailing spaces are
// refused. The result is the low 16 bits, so "70000" gives 4464 and "-1" gives 65535.
std::optional<std::uint16_t> ParseCommandNumber(std::string_view text, NumberRange range) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  }
  // Refuses text without digits, such as an empty one, "-" or "$".
  if (pos == text.size()) return std::nullopt;

  // Decimal digits stay in the signed range; hexadecimal ones too, unless the range lets them use all 32 bits.
  const bool all32 = base == 16 && range == NumberRange::HexAll32;
  // A negative number may reach one further than a positive one, as in signed 32-bit integers.
  const std::uint64_t limit = all32 ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Checked after every digit, so value stays far below 64 bits and cannot wrap, however long
    // the text is.
    if (value > limit) return std::nullopt;
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
  return static_cast<std::uint16_t>(bits & 0xFFFF);
}

void InvalidParameter(std::string_view parameter) {
  HaltWithDetail(OwnMessage, "Invalid parameter: " + std::string(parameter));
}

std::uint16_t ParameterNumber(std::string_view parameter, NumberRange range) {
  const std::optional<std::uint16_t> value = ParseCommandNumber(parameter, range);
  // The dereference below relies on InvalidParameter not returning.
  if (!value) InvalidParameter(parameter);
  return *value;
}

CommandOption SplitOption(std::string_view parameter) {
  if (parameter.size() < 2 || parameter[0] != '/') InvalidParameter(parameter);
  // "/t2" gives the letter 'T' and the value "2"; "/t" alone gives an empty value, which
  // OptionNumber refuses.
  return {parameter, UpperCase(parameter[1]), parameter.substr(2)};
}

std::uint16_t OptionNumber(const CommandOption& option, NumberRange range) {
  const std::optional<std::uint16_t> value = ParseCommandNumber(option.Value, range);
  if (!value) InvalidParameter(option.Parameter);
  return *value;
}

Arguments ArgumentsFromMain(int argc, char** argv) {
  Arguments arguments;
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void AnswerUsageRequests(const Arguments& arguments, std::string_view toolName, void (*showUsage)()) {
  // Tested before arguments[0] is read, so an empty list is never indexed, even if showUsage
  // returns.
  const bool alone = arguments.size() == 1;
  if (arguments.empty() || (alone && (arguments[0] == "--help" || arguments[0] == "-h"))) showUsage();
  if (alone && arguments[0] == "--version") {
    ConsoleWrite(std::string(toolName) + " (chunkmovie) " CHUNKMOVIE_VERSION);  // the report ends the line
    HaltProgram(ExitOk);
  }
}
