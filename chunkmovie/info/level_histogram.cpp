/*
 * Turns counts per byte value into text bars. FormatHistogram trims the unused levels at both ends
 * and has Line draw each remaining one. Percentages are shares of all bytes counted, including
 * those above the highest level, so the lines together make up the whole.
 */
#include "chunkmovie/info/level_histogram.h"

#include <cstdio>
#include <numeric>

#include "chunkmovie/viewer_facts.h"

namespace {

constexpr double BarWidth = 40;

std::string Line(const std::string& indent, const std::string& label, std::uint64_t count, std::uint64_t total) {
  const double share = total == 0 ? 0 : static_cast<double>(count) / static_cast<double>(total);
  // Rounds to the nearest mark: 125 of 1000 is 12.5%, 0.125 * 40 + 0.5 = 5.5, so five marks. A
  // share below 1.25% rounds to none and gets the dot if its count is not 0.
  const auto length = static_cast<std::size_t>(share * BarWidth + 0.5);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", 100 * share);
  const bool rare = length == 0 && count > 0;  // used, if rarely: a dot
  const std::string bar(rare ? 1 : length, rare ? '.' : '#');
  std::string line = indent;
  line += label;
  line += "  ";
  line += percent;
  line += "  ";
  line += bar;
  return line + "\n";
}

}  // namespace

std::uint64_t LevelHistogram::Total() const { return std::accumulate(Counts.begin(), Counts.end(), std::uint64_t{0}); }

std::uint64_t LevelHistogram::AboveLevels() const {
  return std::accumulate(Counts.begin() + HighestLevel + 1, Counts.end(), std::uint64_t{0});
}

std::string FormatHistogram(const LevelHistogram& histogram, const std::string& indent) {
  // With no level used, both ends meet at the highest level, so one line of 0.0% is still drawn.
  int lowest = 0;
  int highest = HighestLevel;
  while (lowest < HighestLevel && histogram.Counts[static_cast<std::size_t>(lowest)] == 0) ++lowest;
  while (highest > lowest && histogram.Counts[static_cast<std::size_t>(highest)] == 0) --highest;
  const std::uint64_t total = histogram.Total();
  std::string text;
  for (int level = lowest; level <= highest; ++level) {
    char label[8];
    std::snprintf(label, sizeof label, "%3d", level);
    text += Line(indent, label, histogram.Counts[static_cast<std::size_t>(level)], total);
  }
  if (const std::uint64_t above = histogram.AboveLevels(); above > 0) text += Line(indent, ">15", above, total);
  return text;
}
