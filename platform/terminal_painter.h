#pragma once
// One way of drawing the 320x200 screen on a terminal: text cells (half
// blocks, braille dots) or pixels (a graphics protocol). A painter remembers
// what the terminal shows and appends only what changed since its last
// picture; after Resize (a new size, or a screen that was cleared) it draws
// everything again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The terminal's size in cells, one cell's size in pixels (0 when unknown),
// and the largest image it draws in pixels (0: as large as the window).
struct TerminalSize {
  int Columns = 80, Rows = 24;
  int CellWidth = 0, CellHeight = 0;
  int ImageWidth = 0, ImageHeight = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The 24-bit colour (0xRRGGBB) of every palette index.
using ScreenColours = std::array<std::uint32_t, 256>;
ScreenColours ColoursOf(const Dac& dac);

class TerminalPainter {
 public:
  virtual ~TerminalPainter() = default;
  virtual void Resize(const TerminalSize& size) = 0;
  // `pixels` holds ScreenBytes palette indices, row after row.
  virtual void Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) = 0;
  // Removes, before the terminal is left, what it keeps apart from its cells.
  virtual std::string_view Farewell() const { return {}; }
};

void AppendNumber(std::string& out, int value);
// Moves the cursor to a cell, both counted from 0.
void AppendCursorTo(std::string& out, int row, int column);
// An SGR colour parameter: "38;2;R;G;B" (ink) or "48;2;R;G;B" (paper).
void AppendColour(std::string& out, bool paper, std::uint32_t rgb);
