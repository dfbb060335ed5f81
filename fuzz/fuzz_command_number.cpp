// Reads arbitrary text with the number syntax, in the range the first byte
// picks. A number read says the same in every form the syntax allows:
// decimal, "$" and hexadecimal, after blanks, with a "+"; and nothing may
// follow it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/oracle.h"
#include "lib/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const NumberRange range = data[0] & 1 ? NumberRange::HexAll32 : NumberRange::Signed32;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<std::uint16_t> value = ParseCommandNumber(text, range);
  if (!value) return 0;
  char hexadecimal[16];
  std::snprintf(hexadecimal, sizeof hexadecimal, "$%X", *value);
  Require(ParseCommandNumber(std::to_string(*value), range) == value, "the decimal form reads otherwise");
  Require(ParseCommandNumber(hexadecimal, range) == value, "the hexadecimal form reads otherwise");
  Require(ParseCommandNumber("  +" + std::to_string(*value), range) == value, "blanks and a plus sign read otherwise");
  Require(!ParseCommandNumber(text + "x", range), "a letter after a number was taken");
  return 0;
}
