/*
 * Reads option values as text and turns them into checked numbers. Both readers share Decimal,
 * which takes a text only as a whole, so trailing characters are refused rather than ignored. A
 * missing number option gives its fallback, but a missing size is a failure.
 */
#include "chunkmovie/option_values.h"

#include <charconv>
#include <optional>
#include <string>

#include "chunkmovie/command_failure.h"

namespace {

std::optional<std::uint32_t> Decimal(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the test of end refuses "12x". A
  // sign or a leading space is refused as well, and 4294967296 is out of range for 32 bits.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string Dashed(std::string_view name) { return "--" + std::string(name); }

}  // namespace

std::uint32_t NumberOption(const ParsedOptions& options, std::string_view name, std::uint32_t low, std::uint32_t high,
                           std::uint32_t fallback) {
  const std::optional<std::string> text = options.Value(name);
  // The fallback is not held to low and high, so a caller can use a value outside them to mean
  // "not given", as play does with 0 for --max-rate.
  if (!text) return fallback;
  const std::optional<std::uint32_t> value = Decimal(*text);
  if (!value || *value < low || *value > high) {
    throw UsageFailure("option '" + Dashed(name) + "' takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not '" + *text + "'");
  }
  return *value;
}

ChunkSize ChunkSizeOption(const ParsedOptions& options, std::string_view name) {
  const std::optional<std::string> text = options.Value(name);
  if (!text) throw UsageFailure("no frame size given (" + Dashed(name) + " WxH, in chunks, for example 80x50)");
  const std::size_t cross = text->find_first_of("xX");
  const std::optional<std::uint32_t> width =
      cross == std::string::npos ? std::nullopt : Decimal(std::string_view(*text).substr(0, cross));
  // The split is at the first cross: "80x50" gives 80 and 50, while "80x50x2" leaves "50x2" for
  // the height, which Decimal refuses.
  const std::optional<std::uint32_t> height =
      cross == std::string::npos ? std::nullopt : Decimal(std::string_view(*text).substr(cross + 1));
  if (!width || !height || *width < 1 || *width > 255 || *height < 1 || *height > 255) {
    throw UsageFailure("option '" + Dashed(name) + "' takes a size WxH in chunks, each from 1 to 255, not '" + *text +
                       "'");
  }
  return {static_cast<std::uint8_t>(*width), static_cast<std::uint8_t>(*height)};
}
