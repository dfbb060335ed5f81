#pragma once
// The values the subcommands' options take, read strictly: whole numbers
// within limits, a frame size "WxH", a time ("90", "1.5", "1:30",
// "0:01:30.5"), a number above 0 and one word of a list. A value out of
// place throws UsageFailure naming the option and what it takes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chunkmovie/command_line/option_parser.h"
#include "lib/formats/chunk_movie.h"

// The option's decimal value from low to high, or fallback when it was not given.
std::uint32_t NumberOption(const ParsedOptions& options, std::string_view name, std::uint32_t low, std::uint32_t high,
                           std::uint32_t fallback);

// "WxH" in chunks, each 1 to 255.
FrameSize ParseFrameSize(std::string_view option, const std::string& text);

// The frame size the option gives, which must be given.
FrameSize FrameSizeOption(const ParsedOptions& options, std::string_view name);

// Seconds, 0 or more and at most MostSeconds (a time no video reaches, but
// one every file's clock can count); minutes and hours may come before, with colons.
inline constexpr double MostSeconds = 1e9;
double ParseSeconds(std::string_view option, const std::string& text);
// A number above 0 and at most `most` (a rate, a gamma).
double ParsePositive(std::string_view option, const std::string& text, double most);
// The place of text in words.
std::size_t ParseChoice(std::string_view option, const std::string& text, std::span<const std::string_view> words);
