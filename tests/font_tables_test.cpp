#include "lib/font_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace {

// One cell of a font, addressed by column and row.
struct Cell {
  const std::uint8_t* Bytes;
  int Width;
  bool Ink(int column, int row) const { return Bytes[row * Width + column] != 0; }
};

constexpr int CellHeight = 8;

Cell Glyph6x8(int code) { return {Font6x8.data() + (code - FontFirstCode) * 48, 6}; }
Cell Glyph4x8(int code) { return {Font4x8.data() + (code - FontFirstCode) * 32, 4}; }

// The cell as art, one row per string, '#' for ink.
std::vector<std::string> Art(const Cell& cell) {
  std::vector<std::string> rows;
  for (int row = 0; row < CellHeight; ++row) {
    std::string line;
    for (int column = 0; column < cell.Width; ++column) line += cell.Ink(column, row) ? '#' : '.';
    rows.push_back(line);
  }
  return rows;
}

bool ColumnEmpty(const Cell& cell, int column) {
  for (int row = 0; row < CellHeight; ++row) {
    if (cell.Ink(column, row)) return false;
  }
  return true;
}

bool RowEmpty(const Cell& cell, int row) {
  for (int column = 0; column < cell.Width; ++column) {
    if (cell.Ink(column, row)) return false;
  }
  return true;
}

bool Empty(const Cell& cell) {
  for (int row = 0; row < CellHeight; ++row) {
    if (!RowEmpty(cell, row)) return false;
  }
  return true;
}

TEST(FontTables, EveryByteIsInkOrBackground) {
  for (std::uint8_t byte : Font6x8) ASSERT_TRUE(byte == 0 || byte == 255);
  for (std::uint8_t byte : Font4x8) ASSERT_TRUE(byte == 0 || byte == 255);
}

TEST(FontTables, SpaceIsEmptyInBothFontsAnd255InTheWideOne) {
  EXPECT_TRUE(Empty(Glyph6x8(' ')));
  EXPECT_TRUE(Empty(Glyph4x8(' ')));
  EXPECT_TRUE(Empty(Glyph6x8(255)));
}

// Letters, digits and signs: everything but the line and block graphics.
bool IsGraphics(int code) { return code >= 176 && code <= 223; }

// The one sign drawn to join the cell above it: the lower half of the integral.
constexpr int BottomHalfIntegral = 245;

TEST(FontTables, WideFontKeepsRowZeroAndColumnFiveForSpacing) {
  const std::string wideGlyphs = "TK&_";
  for (int code = FontFirstCode; code <= 255; ++code) {
    if (IsGraphics(code)) continue;
    const Cell cell = Glyph6x8(code);
    if (code != BottomHalfIntegral) {
      EXPECT_TRUE(RowEmpty(cell, 0)) << "code " << code;
    }
    const bool wide = code < 128 && wideGlyphs.find(static_cast<char>(code)) != std::string::npos;
    EXPECT_EQ(ColumnEmpty(cell, 5), !wide) << "code " << code;
  }
}

TEST(FontTables, NarrowFontKeepsRowZeroAndColumnZeroForSpacing) {
  const std::string wideGlyphs = "&~_";
  for (int code = FontFirstCode; code <= 255; ++code) {
    if (IsGraphics(code)) continue;
    const Cell cell = Glyph4x8(code);
    if (code != BottomHalfIntegral) {
      EXPECT_TRUE(RowEmpty(cell, 0)) << "code " << code;
    }
    const bool wide = code < 128 && wideGlyphs.find(static_cast<char>(code)) != std::string::npos;
    EXPECT_EQ(ColumnEmpty(cell, 0), !wide) << "code " << code;
  }
}

struct ShownGlyph {
  char Code;
  std::vector<std::string> Rows;
};

void PrintTo(const ShownGlyph& glyph, std::ostream* out) { *out << "'" << glyph.Code << "'"; }

// The glyphs of the frame caption, drawn as they must come out.
const std::vector<ShownGlyph> Caption6x8 = {
    {'0', {"......", ".###..", "#..##.", "#.###.", "###.#.", "##..#.", ".###..", "......"}},
    {'1', {"......", "..##..", ".###..", "..##..", "..##..", "..##..", ".####.", "......"}},
    {'2', {"......", ".###..", "#..##.", "...##.", ".###..", "##....", "#####.", "......"}},
    {'3', {"......", ".###..", "#..##.", "..##..", "...##.", "#..##.", ".###..", "......"}},
    {'4', {"......", "...##.", "..###.", ".#.##.", "#..##.", "#####.", "...##.", "......"}},
    {'5', {"......", "#####.", "##....", "####..", "...##.", "##.##.", ".###..", "......"}},
    {'6', {"......", ".###..", "##....", "####..", "##.##.", "##.##.", ".###..", "......"}},
    {'7', {"......", "#####.", "....#.", "...##.", "..##..", ".##...", ".##...", "......"}},
    {'8', {"......", ".###..", "##.##.", ".###..", "##.##.", "##.##.", ".###..", "......"}},
    {'9', {"......", ".###..", "##.##.", "##.##.", ".####.", "...##.", ".###..", "......"}},
    {'F', {"......", "#####.", "##....", "####..", "##....", "##....", "##....", "......"}},
    {'r', {"......", "......", "..###.", ".##...", ".##...", ".##...", ".##...", "......"}},
    {'a', {"......", "......", ".###..", "...##.", ".####.", "##.##.", ".####.", "......"}},
    {'m', {"......", "......", "##.#..", "#.#.#.", "#.#.#.", "#.#.#.", "#.#.#.", "......"}},
    {'e', {"......", "......", ".###..", "##.##.", "####..", "##....", ".####.", "......"}},
    {'o', {"......", "......", ".###..", "##.##.", "##.##.", "##.##.", ".###..", "......"}},
    {'f', {"......", ".####.", "##....", "####..", "##....", "##....", "##....", "......"}},
    {' ', {"......", "......", "......", "......", "......", "......", "......", "......"}},
};

const std::vector<ShownGlyph> Samples4x8 = {
    {'0', {"....", ".###", ".#.#", ".#.#", ".#.#", ".#.#", ".###", "...."}},
    {'A', {"....", "..##", ".#.#", ".#.#", ".###", ".#.#", ".#.#", "...."}},
    {'F', {"....", ".###", ".#..", ".##.", ".#..", ".#..", ".#..", "...."}},
    {' ', {"....", "....", "....", "....", "....", "....", "....", "...."}},
};

class CaptionGlyphs : public testing::TestWithParam<ShownGlyph> {};

TEST_P(CaptionGlyphs, AreDrawnExactly) {
  EXPECT_EQ(Art(Glyph6x8(static_cast<unsigned char>(GetParam().Code))), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(Font6x8, CaptionGlyphs, testing::ValuesIn(Caption6x8));

class NarrowSamples : public testing::TestWithParam<ShownGlyph> {};

TEST_P(NarrowSamples, AreDrawnExactly) {
  EXPECT_EQ(Art(Glyph4x8(static_cast<unsigned char>(GetParam().Code))), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(Font4x8, NarrowSamples, testing::ValuesIn(Samples4x8));

}  // namespace
