#pragma once
// How often each level occurs in a movie or picture, drawn as a few lines of
// bars for info's report.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct LevelHistogram {
  std::array<std::uint64_t, 256> Counts{};  // by byte value; above 15 is not a level

  void Add(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) ++Counts[bytes[i]];
  }
  std::uint64_t Total() const;
  std::uint64_t AboveLevels() const;  // bytes of 16 and more
};

// One line per level from the lowest to the highest used ("   7  ######   12.5%"),
// each line started by indent; a line for bytes above 15 when there are any.
std::string FormatHistogram(const LevelHistogram& histogram, const std::string& indent);
