#pragma once
// Where a graphics protocol's picture lands: the 320x200 screen enlarged by
// whole pixels to 4:3, as large as the terminal allows: within its window,
// and no larger than the largest image it draws. Across, every screen
// pixel becomes Scale device pixels; down, the 200 rows fill 240 x Scale
// device rows, each screen row taking the device rows whose centre falls on
// it (Scale x 6/5 on average), so every device pixel shows exactly one screen
// pixel. The picture starts at a cell and is centred; it keeps off the last
// row, where a picture would scroll the terminal.

#include <vector>

#include "platform/terminal_painter.h"

struct PixelFit {
  int Scale = 0;              // 0: the terminal is too small or its cell size unknown
  int Width = 0, Height = 0;  // in device pixels
  int Left = 0, Top = 0;      // the top-left cell, 0-based
  int CellWidth = 0, CellHeight = 0;
  friend bool operator==(const PixelFit&, const PixelFit&) = default;
};
PixelFit FitPixels(const TerminalSize& size);

// What a real terminal can be: cells of at most 64x128 pixels, and a picture
// of at most 8192 pixels on either side. A terminal that tells a larger cell
// (a lie, or a window size no screen has) gets its picture in text cells; a
// larger largest image counts as 8192 pixels.
inline constexpr int MostCellWidth = 64, MostCellHeight = 128;
inline constexpr int MostPictureSide = 8192;
// The size with its pixel measures so bounded.
TerminalSize Bounded(TerminalSize size);

// The screen row shown on a device row of a picture `height` device rows high.
inline int ScreenRowOf(int deviceRow, int height) { return (2 * deviceRow + 1) * ScreenHeight / (2 * height); }
// The screen row shown on each device row of a picture `height` device rows high.
std::vector<int> ScreenRowsOf(int height);
