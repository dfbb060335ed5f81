/*
 * Checks two glyph tables pixel by pixel, one with cells 6 columns wide and one with cells 4 wide,
 * both 8 rows high. A character code becomes a Cell, a view into the table, and small helpers turn
 * that into text patterns or look for ink in its rows and columns. Some tests compare glyphs with
 * drawings kept here, others check rules on spacing, line ends, blocks and shades. Those rule
 * checks take the font as a function from code to Cell, so one body serves both fonts.
 */
#include "lib/font_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One cell of a font, addressed by column and row.
struct Cell {
  const std::uint8_t* Bytes;
  int Width;
  // Pixels lie row after row, one byte each: column 2 of row 1 in a cell 6 wide is byte 1 * 6 + 2
  // = 8. Neither argument is checked against the size of the cell.
  bool Ink(int column, int row) const { return Bytes[row * Width + column] != 0; }
};

constexpr int CellHeight = 8;

// A wide glyph takes 6 x 8 = 48 bytes and the table starts at FontFirstCode, so the code after
// that begins at byte 48. A smaller code would point before the table.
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

// Ink has to be exactly 255. Cell::Ink takes any nonzero byte as ink, so the other tests would not
// notice a 1 or a 128.
TEST(FontTables, EveryByteIsInkOrBackground) {
  for (std::uint8_t byte : Font6x8) ASSERT_TRUE(byte == 0 || byte == 255);
  for (std::uint8_t byte : Font4x8) ASSERT_TRUE(byte == 0 || byte == 255);
}

TEST(FontTables, SpaceIsEmptyInBothFontsAnd255OnlyInTheWideOne) {
  EXPECT_TRUE(Empty(Glyph6x8(' ')));
  EXPECT_TRUE(Empty(Glyph4x8(' ')));
  EXPECT_TRUE(Empty(Glyph6x8(255)));
  EXPECT_FALSE(Empty(Glyph4x8(255)));
}

// Letters, digits and signs: everything but the line and block graphics.
bool IsGraphics(int code) { return code >= 176 && code <= 223; }

// The one sign drawn to join the cell above it: the lower half of the integral.
constexpr int BottomHalfIntegral = 245;

// Each font keeps row 0 and one column free, so that cells side by side and
// lines one under the other stay apart; only a few wide glyphs use the column.
struct SpacingCase {
  const char* Name;
  Cell (*Glyph)(int code);
  // The column kept free: the last one in the wide font, the first one in the narrow font.
  int SpacingColumn;
  // Characters that must have ink in the spacing column, not merely may have it.
  const char* WideGlyphs;
};

void PrintTo(const SpacingCase& c, std::ostream* out) { *out << c.Name; }

class FontSpacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(FontSpacing, KeepsRowZeroAndTheSpacingColumn) {
  const SpacingCase& c = GetParam();
  const std::string wideGlyphs = c.WideGlyphs;
  for (int code = FontFirstCode; code <= 255; ++code) {
    // Graphics have to reach the cell edges to join, so the spacing rule does not hold for them.
    if (IsGraphics(code)) continue;
    const Cell cell = c.Glyph(code);
    if (code != BottomHalfIntegral) {
      EXPECT_TRUE(RowEmpty(cell, 0)) << "code " << code;
    }
    // Codes from 128 up would turn negative where char is signed. The lists hold ASCII characters
    // only, so such codes are never wide.
    const bool wide = code < 128 && wideGlyphs.find(static_cast<char>(code)) != std::string::npos;
    // Works both ways: in the wide font 'T' has to put ink in column 5, and 'A' has to leave it
    // free.
    EXPECT_EQ(ColumnEmpty(cell, c.SpacingColumn), !wide) << "code " << code;
  }
}

// The names from the last argument become part of the test names, so they must differ and consist
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Fonts, FontSpacing,
                         testing::Values(SpacingCase{"WideFontColumnFive", Glyph6x8, 5, "TK&_"},
                                         SpacingCase{"NarrowFontColumnZero", Glyph4x8, 0, "&~_"}),
                         [](const testing::TestParamInfo<SpacingCase>& info) { return info.param.Name; });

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

// The line graphics with the weight of each arm: 0 none, 1 single, 2 double.
struct BoxGlyph {
  int Code;
  // The weight of the line crossing each edge. ExpectJoins uses it as an array index, so it must
  // stay 0, 1 or 2.
  int Up, Down, Left, Right;
};

void PrintTo(const BoxGlyph& glyph, std::ostream* out) { *out << "code " << glyph.Code; }

// Codes 179 to 218 without a gap. For example, 181 has single arms up and down, a double arm to
// the left and none to the right.
const std::vector<BoxGlyph> BoxGlyphs = {
    {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0}, {183, 0, 2, 1, 0}, {184, 0, 1, 2, 0},
    {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0}, {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0}, {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0},
    {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1}, {194, 0, 1, 1, 1}, {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1},
    {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2}, {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2},
    {203, 0, 2, 2, 2}, {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2}, {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1},
    {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1}, {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2}, {214, 0, 2, 0, 1},
    {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
};

constexpr int LightHorizontal = 196, DoubleHorizontal = 205, LightVertical = 179, DoubleVertical = 186;

std::string RowPattern(const Cell& cell, int row) { return Art(cell)[row]; }

std::string ColumnPattern(const Cell& cell, int column) {
  std::string pattern;
  for (int row = 0; row < CellHeight; ++row) pattern += cell.Ink(column, row) ? '#' : '.';
  return pattern;
}

int InkCount(const std::string& pattern) { return static_cast<int>(std::count(pattern.begin(), pattern.end(), '#')); }

using GlyphOf = Cell (*)(int);

// Each arm crosses the cell edge exactly where the plain line of its weight
// does, so every pair of neighbouring cells joins; an edge without an arm
// stays background.
void ExpectJoins(GlyphOf glyphOf, const BoxGlyph& box) {
  const Cell cell = glyphOf(box.Code);
  const int last = cell.Width - 1;
  const std::string noLine(CellHeight, '.');
  // Indexed by arm weight. The patterns come from the plain lines of the same font, so nothing
  // here fixes where a line runs; ExpectPlainLines checks those lines themselves.
  const std::string horizontal[] = {noLine, ColumnPattern(glyphOf(LightHorizontal), 0),
                                    ColumnPattern(glyphOf(DoubleHorizontal), 0)};
  const std::string vertical[] = {std::string(cell.Width, '.'), RowPattern(glyphOf(LightVertical), 0),
                                  RowPattern(glyphOf(DoubleVertical), 0)};
  // Code 191, for example, has single arms down and left: its top row must be blank, its bottom
  // row equal to the top row of 179, its left column equal to column 0 of 196 and, in both fonts,
  // its right column blank.
  EXPECT_EQ(RowPattern(cell, 0), vertical[box.Up]);
  EXPECT_EQ(RowPattern(cell, CellHeight - 1), vertical[box.Down]);
  EXPECT_EQ(ColumnPattern(cell, 0), horizontal[box.Left]);
  // In the narrow cell the right one of a double vertical pair runs along the
  // last column itself, so that edge only shows the arms there.
  const bool lineOnRightEdge = last == 3 && (box.Up == 2 || box.Down == 2);
  if (!lineOnRightEdge) {
    EXPECT_EQ(ColumnPattern(cell, last), horizontal[box.Right]);
  } else if (box.Right != 0) {
    for (int row = 0; row < CellHeight; ++row) {
      // Ink in other rows can belong to the vertical line, so only the rows that the arm needs are
      // looked at.
      if (horizontal[box.Right][row] == '#') {
        EXPECT_TRUE(cell.Ink(last, row)) << "row " << row;
      }
    }
  }
}

// ExpectJoins measures glyphs by the plain lines, so these need a check of their own: one pixel of
// ink at the edge for a single line, two for a double one, at the same place on opposite edges.
// Blank plain lines would otherwise let blank glyphs pass there.
void ExpectPlainLines(GlyphOf glyphOf) {
  const Cell light = glyphOf(LightHorizontal), doubled = glyphOf(DoubleHorizontal);
  const int last = light.Width - 1;
  EXPECT_EQ(InkCount(ColumnPattern(light, 0)), 1);
  EXPECT_EQ(InkCount(ColumnPattern(doubled, 0)), 2);
  EXPECT_EQ(ColumnPattern(light, last), ColumnPattern(light, 0));
  EXPECT_EQ(ColumnPattern(doubled, last), ColumnPattern(doubled, 0));
  EXPECT_EQ(InkCount(RowPattern(glyphOf(LightVertical), 0)), 1);
  EXPECT_EQ(InkCount(RowPattern(glyphOf(DoubleVertical), 0)), 2);
  EXPECT_EQ(RowPattern(glyphOf(LightVertical), 7), RowPattern(glyphOf(LightVertical), 0));
  EXPECT_EQ(RowPattern(glyphOf(DoubleVertical), 7), RowPattern(glyphOf(DoubleVertical), 0));
  // The two lines of a double pair stand apart.
  EXPECT_EQ(RowPattern(glyphOf(DoubleVertical), 0).find("##"), std::string::npos);
  EXPECT_EQ(ColumnPattern(doubled, 0).find("##"), std::string::npos);
}

TEST(FontTables, PlainLinesCrossTheWholeCell) {
  ExpectPlainLines(Glyph6x8);
  ExpectPlainLines(Glyph4x8);
}

class LineGraphics : public testing::TestWithParam<BoxGlyph> {};

TEST_P(LineGraphics, JoinTheirNeighboursInTheWideFont) { ExpectJoins(Glyph6x8, GetParam()); }
TEST_P(LineGraphics, JoinTheirNeighboursInTheNarrowFont) { ExpectJoins(Glyph4x8, GetParam()); }

INSTANTIATE_TEST_SUITE_P(BoxDrawing, LineGraphics, testing::ValuesIn(BoxGlyphs));

// Which pixels of the block graphics are ink, by column and row of the cell.
struct BlockGlyph {
  int Code;
  // A plain function pointer, so the lambdas in ExpectBlocks cannot capture anything; the cell
  // width comes in as an argument instead.
  bool (*Ink)(int column, int row, int width);
};

void ExpectBlocks(GlyphOf glyphOf) {
  // Half the width is 3 columns in the wide font and 2 in the narrow one; half the height is 4
  // rows. Codes 221 and 222 split the cell between them, as do 223 and 220.
  const std::vector<BlockGlyph> blocks = {
      {219, [](int, int, int) { return true; }},
      {220, [](int, int row, int) { return row >= 4; }},
      {221, [](int column, int, int width) { return column < width / 2; }},
      {222, [](int column, int, int width) { return column >= width / 2; }},
      {223, [](int, int row, int) { return row < 4; }},
  };
  for (const BlockGlyph& block : blocks) {
    const Cell cell = glyphOf(block.Code);
    for (int row = 0; row < CellHeight; ++row) {
      for (int column = 0; column < cell.Width; ++column) {
        EXPECT_EQ(cell.Ink(column, row), block.Ink(column, row, cell.Width))
            << "code " << block.Code << " column " << column << " row " << row;
      }
    }
  }
}

TEST(FontTables, BlocksFillTheirPartOfTheCell) {
  ExpectBlocks(Glyph6x8);
  ExpectBlocks(Glyph4x8);
}

// The shades repeat every 2 columns and 4 rows, so a run of cells shows one
// even texture, and they darken from light to dark.
void ExpectShades(GlyphOf glyphOf) {
  // Starting at 0 makes the lightest shade prove that it has some ink.
  int previousInk = 0;
  for (int code : {176, 177, 178}) {
    const Cell cell = glyphOf(code);
    int ink = 0;
    for (int row = 0; row < CellHeight; ++row) {
      for (int column = 0; column < cell.Width; ++column) {
        ink += cell.Ink(column, row);
        // The remainder steps into the next cell: in the wide font column 4 is compared with (4 +
        // 2) % 6 = 0, the neighbour's first column. Rows wrap in the same way, row 4 against (4 +
        // 4) % 8 = 0.
        EXPECT_EQ(cell.Ink(column, row), cell.Ink((column + 2) % cell.Width, row)) << "code " << code;
        EXPECT_EQ(cell.Ink(column, row), cell.Ink(column, (row + 4) % CellHeight)) << "code " << code;
      }
    }
    EXPECT_GT(ink, previousInk) << "code " << code;
    previousInk = ink;
  }
  // Here previousInk holds the ink of 178, which has to stay below a full cell of 48 or 32 pixels,
  // or the shade would look like the solid block 219.
  EXPECT_LT(previousInk, glyphOf(178).Width * CellHeight);
}

TEST(FontTables, ShadesTileEvenly) {
  ExpectShades(Glyph6x8);
  ExpectShades(Glyph4x8);
}

}  // namespace
