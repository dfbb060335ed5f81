#pragma once
// Bitmap text: a line of characters drawn into the display module's
// TargetBuffer from the built-in fonts (lib/font_tables.h). Every character
// is a whole cell of ink (255) and background (0) that replaces the pixels
// under it; TextFont chooses the 6 x 8 font (1) or the 4 x 8 font (0).

#include <string_view>

// Draws text with its first cell's top-left pixel at (x, y), advancing by the
// cell width. The caller keeps the cells inside the surface; nothing is
// clipped or wrapped. XorMode is off while the cells are placed and is put
// back afterwards. With any other TextFont nothing is drawn.
void DrawText(std::string_view text, int x, int y);
