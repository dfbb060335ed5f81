#pragma once
// The values of the subcommands' options: whole numbers within limits and
// frame sizes written WxH. A value out of place throws UsageFailure naming
// the option and what it takes.

#include <cstdint>
#include <string_view>

#include "chunkmovie/option_parser.h"

// The option's decimal value from low to high, or fallback when it was not given.
std::uint32_t NumberOption(const ParsedOptions& options, std::string_view name, std::uint32_t low, std::uint32_t high,
                           std::uint32_t fallback);

struct ChunkSize {
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
};

// A frame size in chunks, "80x50", each side 1 to 255.
ChunkSize ChunkSizeOption(const ParsedOptions& options, std::string_view name);
