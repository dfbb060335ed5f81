/*
 * Appends bytes to a string as Base64, every three bytes becoming four digits of six bits each,
 * with the last group padded by '='.
 */
#include "platform/base64.h"

void AppendBase64(std::string& out, const std::uint8_t* bytes, std::size_t count) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    out += Digits[group >> 18];
    out += Digits[(group >> 12) & 63];
    out += Digits[(group >> 6) & 63];
    out += Digits[group & 63];
  }
  // One or two bytes are left, and the absent ones count as zero bits: 0x4D alone gives digits 19
  // and 16, so "TQ==".
  if (i < count) {
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i] << 16 | (i + 1 < count ? bytes[i + 1] << 8 : 0));
    out += Digits[group >> 18];
    out += Digits[(group >> 12) & 63];
    out += i + 1 < count ? Digits[(group >> 6) & 63] : '=';
    out += '=';
  }
}
