/*
 * Builds a copy of the text in one pass, expanding control bytes to two characters.
 */
#include "lib/visible_text.h"

namespace {
constexpr unsigned char Delete = 127;
constexpr unsigned char FirstPrintable = 32;
}  // namespace

std::string VisibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 128 up would otherwise compare below 32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < FirstPrintable || byte == Delete) {
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);  // 0 -> '@', 27 -> '[', 127 -> '?'
    } else {
      shown += c;
    }
  }
  return shown;
}
