/*
 * Turns option text into checked numbers, sizes, times and list positions. Whole and Decimal do
 * the reading and return nothing unless the entire text is a number; the public functions then
 * apply their limits. Every refusal goes through BadValue, which throws, so code after a check can
 * rely on the value.
 */
#include "chunkmovie/command_line/option_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "chunkmovie/command_line/command_failure.h"

namespace {

constexpr std::uint32_t MaxChunks = MaxMovieSide;

std::string Dashed(std::string_view name) { return "--" + std::string(name); }

[[noreturn]] void BadValue(std::string_view option, const std::string& text, std::string_view wanted) {
  throw UsageFailure("option '" + Dashed(option) + "' takes " + std::string(wanted) + ", not '" + text + "'");
}

std::optional<std::uint32_t> Whole(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters, as in "12a". Signs and leading spaces already fail,
  // because from_chars skips no spaces and takes no minus for an unsigned type; a number too big
  // for 32 bits comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> Decimal(std::string_view text) {
  double value = 0;
  // from_chars would accept a minus, so signs are refused here and callers never see a negative
  // value.
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which would slip through or upset later range checks.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A number as a person writes it: 1000000, 100, 0.5.
std::string Shortest(double value) {
  char text[32];
  // Fifteen digits keep 1000000 from being printed as 1e+06, as the default six would.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

std::uint32_t NumberOption(const ParsedOptions& options, std::string_view name, std::uint32_t low, std::uint32_t high,
                           std::uint32_t fallback) {
  const std::optional<std::string> text = options.Value(name);
  if (!text) return fallback;
  const std::optional<std::uint32_t> value = Whole(*text);
  if (!value || *value < low || *value > high) {
    BadValue(name, *text, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return *value;
}

FrameSize ParseFrameSize(std::string_view option, const std::string& text) {
  // Splits at the first x only: "80x50" gives 80 and 50, while in "80x50x2" the second part is
  // "50x2", which is no whole number and is refused.
  const std::size_t cross = text.find_first_of("xX");
  const std::optional<std::uint32_t> width =
      cross == std::string::npos ? std::nullopt : Whole(std::string_view(text).substr(0, cross));
  const std::optional<std::uint32_t> height =
      cross == std::string::npos ? std::nullopt : Whole(std::string_view(text).substr(cross + 1));
  if (!width || !height || *width < 1 || *width > MaxChunks || *height < 1 || *height > MaxChunks) {
    BadValue(option, text, "a size WxH in chunks, each from 1 to 255");
  }
  return {static_cast<int>(*width), static_cast<int>(*height)};
}

FrameSize FrameSizeOption(const ParsedOptions& options, std::string_view name) {
  const std::optional<std::string> text = options.Value(name);
  if (!text) throw UsageFailure("no frame size given (" + Dashed(name) + " WxH, in chunks, for example 80x50)");
  return ParseFrameSize(name, *text);
}

double ParseSeconds(std::string_view option, const std::string& text) {
  // Up to three fields, hours:minutes:seconds; only the last may have a fraction.
  double total = 0;
  std::string_view rest = text;
  for (int field = 0; field < 3; ++field) {
    const std::size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    const std::optional<double> value = Decimal(part);
    const bool last = colon == std::string_view::npos;
    // The first field may be 60 or more, so "90" is fine, but a later one may not: "1:75" is
    // refused.
    if (!value || (!last && part.find('.') != std::string_view::npos) || (field > 0 && *value >= 60)) break;
    // Each further field makes the earlier ones 60 times larger. "1:30" goes from 1 to 1 * 60 + 30
    // = 90, and "0:01:30.5" from 0 through 1 to 90.5.
    total = total * 60 + *value;
    if (last && total > MostSeconds) BadValue(option, text, "a time of at most 1000000000 s (about 31 years)");
    if (last) return total;
    rest.remove_prefix(colon + 1);
  }
  // Reached by a bad field, or when a colon still follows the third field, as in "1:2:3:4".
  BadValue(option, text, "a time in seconds, such as 90, 1.5 or 1:30");
}

double ParsePositive(std::string_view option, const std::string& text, double most) {
  const std::optional<double> value = Decimal(text);
  // Text that is no number and 0 get the same message; the next line can then read the value
  // without a test.
  if (!value || *value <= 0) BadValue(option, text, "a number above 0");
  if (*value > most) BadValue(option, text, "a number of at most " + Shortest(most));
  return *value;
}

std::size_t ParseChoice(std::string_view option, const std::string& text, std::span<const std::string_view> words) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == text) return i;
    // The list is built while searching and is complete only when nothing matched. Three words
    // read as "a, b or c" in the message.
    list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
  }
  BadValue(option, text, list);
}
