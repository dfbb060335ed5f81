/*
 * Checks DrawText pixel by pixel against the font tables. The fixture points the global display
 * state at its own surface, filled with a marker value, and puts the state back afterwards. A test
 * draws, and ExpectOnlyCells then walks the whole screen, so a wrong glyph and a pixel written
 * outside the cells both show. One suite covers the two fonts with XorMode on and off; the other
 * tests take the edge cases.
 */
#include "lib/bitmap_text.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/display.h"
#include "lib/font_tables.h"

namespace {

constexpr std::uint8_t Untouched = 0x77;  // neither ink nor background

class BitmapText : public testing::Test {
 protected:
  void SetUp() override {
    // The display state is shared by the whole program. Without this copy for TearDown,
    // TargetBuffer would go on pointing into a fixture that is gone.
    saved = DisplayModule();
    surface.fill(Untouched);
    DisplayModule().TargetBuffer = surface.data();
    DisplayModule().XorMode = false;
    DisplayModule().TextFont = 1;
  }
  void TearDown() override { DisplayModule() = saved; }

  std::uint8_t Pixel(int x, int y) const { return surface[y * ScreenWidth + x]; }

  // Every cell of the text at (x, y) holds its glyph; every other pixel is untouched.
  void ExpectOnlyCells(std::string_view text, int x, int y, const std::uint8_t* glyphs, int cellWidth) const {
    const int right = x + cellWidth * static_cast<int>(text.size());
    for (int py = 0; py < ScreenHeight; ++py) {
      for (int px = 0; px < ScreenWidth; ++px) {
        std::uint8_t expected = Untouched;
        if (py >= y && py < y + 8 && px >= x && px < right) {
          const int cell = (px - x) / cellWidth;
          const int code = static_cast<unsigned char>(text[cell]);
          // Glyphs follow one another from FontFirstCode, one byte per pixel. With cells 6 wide
          // from x = 0, px 13 is column 1 of cell 2; in its third row that is byte 2 * 6 + 1 = 13
          // of the glyph.
          expected = glyphs[(code - FontFirstCode) * cellWidth * 8 + (py - y) * cellWidth + (px - x) % cellWidth];
        }
        ASSERT_EQ(Pixel(px, py), expected) << "pixel (" << px << ", " << py << ")";
      }
    }
  }

  DisplayState saved;
  ScreenBuffer surface{};
};

struct TextCase {
  std::uint8_t Font;
  bool XorBefore;
  int CellWidth;
};

class BitmapTextFonts : public BitmapText, public testing::WithParamInterface<TextCase> {};

TEST_P(BitmapTextFonts, CaptionCellsReplaceWhatIsUnderThem) {
  const TextCase& c = GetParam();
  DisplayModule().TextFont = c.Font;
  DisplayModule().XorMode = c.XorBefore;
  const std::string caption = "Frame 0 of 5";
  DrawText(caption, 0, 190);

  EXPECT_EQ(DisplayModule().XorMode, c.XorBefore);
  const std::uint8_t* glyphs = c.Font == 1 ? Font6x8.data() : Font4x8.data();
  ExpectOnlyCells(caption, 0, 190, glyphs, c.CellWidth);
  // The cells span 12 widths exactly, and the space cells are all background.
  EXPECT_NE(Pixel(12 * c.CellWidth - 1, 190), Untouched);
  // Twelve cells 6 wide fill x 0 to 71, so 72 is the first pixel outside; at width 4 it is 48.
  EXPECT_EQ(Pixel(12 * c.CellWidth, 190), Untouched);
  // Character 5 is the space after "Frame": x 30 to 35 at width 6, 20 to 23 at width 4.
  for (int py = 190; py < 198; ++py) {
    for (int px = 5 * c.CellWidth; px < 6 * c.CellWidth; ++px) ASSERT_EQ(Pixel(px, py), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(SixByEightAndFourByEight, BitmapTextFonts,
                         testing::Values(TextCase{1, false, 6}, TextCase{1, true, 6}, TextCase{0, false, 4},
                                         TextCase{0, true, 4}));

TEST_F(BitmapText, OtherFontNumbersDrawNothing) {
  for (const std::uint8_t font : {2, 255}) {
    DisplayModule().TextFont = font;
    DisplayModule().XorMode = true;
    DrawText("Frame 0 of 5", 0, 190);
    EXPECT_TRUE(DisplayModule().XorMode);
    // An empty text makes the expected range empty, so the whole surface must still hold the
    // marker.
    ExpectOnlyCells("", 0, 190, Font6x8.data(), 6);
  }
}

TEST_F(BitmapText, EmptyTextDrawsNothingAndKeepsXorMode) {
  DisplayModule().XorMode = true;
  DrawText("", 10, 10);
  EXPECT_TRUE(DisplayModule().XorMode);
  ExpectOnlyCells("", 10, 10, Font6x8.data(), 6);
}

TEST_F(BitmapText, DrawingTwiceGivesTheSamePixelsAsOnce) {
  DisplayModule().XorMode = true;  // would undo the first drawing if the cells were XORed
  DrawText("Frame 12 of 345", 20, 30);
  const ScreenBuffer once = surface;
  DrawText("Frame 12 of 345", 20, 30);
  EXPECT_EQ(surface, once);
}

TEST_F(BitmapText, CellsAtTheBottomRightCornerStayInside) {
  // Two cells of 6 pixels and 8 rows end exactly on the last pixel of the screen.
  DrawText("ab", ScreenWidth - 12, ScreenHeight - 8);
  ExpectOnlyCells("ab", ScreenWidth - 12, ScreenHeight - 8, Font6x8.data(), 6);
}

TEST_F(BitmapText, ControlCodesLeaveABlankCell) {
  // The literal is split because the escape would otherwise take the 2 as another hex digit.
  DrawText(std::string("1\x01"
                       "2",
                       3),
           0, 0);
  ExpectOnlyCells("1 2", 0, 0, Font6x8.data(), 6);
}

}  // namespace
