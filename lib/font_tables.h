#pragma once
// The two built-in fonts of the bitmap text, 224 glyphs each for the codes
// 32 to 255 in code order; every byte is 0 (background) or 255 (ink). The
// build makes the tables from the ASCII-art files in lib/fonts/.

#include <array>
#include <cstdint>

inline constexpr int FontFirstCode = 32;
inline constexpr int FontGlyphs = 224;

// 6 x 8 cells: glyph of code c at byte (c - 32) * 48, 8 rows of 6 bytes.
extern const std::array<std::uint8_t, FontGlyphs * 48> Font6x8;
// 4 x 8 cells: glyph of code c at byte (c - 32) * 32, 8 rows of 4 bytes.
extern const std::array<std::uint8_t, FontGlyphs * 32> Font4x8;
