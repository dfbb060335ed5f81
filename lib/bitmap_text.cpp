/*
 * Looks up each character's glyph in the font chosen by TextFont and places it with PutImage,
 * moving right one cell at a time.
 */
#include "lib/bitmap_text.h"

#include <cstdint>

#include "lib/display.h"
#include "lib/font_tables.h"

namespace {

struct FontShape {
  const std::uint8_t* Glyphs;
  int Width;
};

constexpr int GlyphHeight = 8;
constexpr unsigned char Space = 32;

}  // namespace

void DrawText(std::string_view text, int x, int y) {
  DisplayState& display = DisplayModule();
  FontShape font{};
  if (display.TextFont == 0) {
    font = {Font4x8.data(), 4};
  } else if (display.TextFont == 1) {
    font = {Font6x8.data(), 6};
  } else {
    return;  // no font of that number: nothing is drawn
  }

  const bool savedXorMode = display.XorMode;
  display.XorMode = false;
  for (const char character : text) {
    // Without the cast, codes above 127 would be negative where char is signed and would be drawn
    // as spaces.
    unsigned char code = static_cast<unsigned char>(character);
    if (code < FontFirstCode) code = Space;  // control codes have no glyph; they leave a blank cell
    // Glyphs lie one after another, Width x 8 bytes each: in the 6 x 8 font the third glyph starts
    // at byte 96.
    const std::uint8_t* glyph = font.Glyphs + (code - FontFirstCode) * font.Width * GlyphHeight;
    PutImage(glyph, display.TargetBuffer, x, y, font.Width, GlyphHeight);
    x += font.Width;
  }
  display.XorMode = savedXorMode;
}
