/*
 * Turns palette entries into 24-bit colours and appends numbers, cursor moves and colour
 * parameters to an output string.
 */
#include "platform/terminal_painter.h"

#include <charconv>

#include "platform/terminal_sequences.h"

ScreenColours ColoursOf(const Dac& dac) {
  // Widens 6 bits to 8 by repeating the top two at the bottom: 0 stays 0, and 63 gives 252 | 3 =
  // 255. A value above 63 would spill into the next channel.
  auto expand = [](std::uint8_t value) { return static_cast<std::uint32_t>((value << 2) | (value >> 4)); };
  ScreenColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = expand(dac[i].Red) << 16 | expand(dac[i].Green) << 8 | expand(dac[i].Blue);
  }
  return colours;
}

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendCursorTo(std::string& out, int row, int column) {
  out += ControlSequence;
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void AppendColour(std::string& out, bool paper, std::uint32_t rgb) {
  out += paper ? "48;2;" : "38;2;";
  AppendNumber(out, static_cast<int>(rgb >> 16));
  out += ';';
  AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>(rgb & 0xFF));
}
