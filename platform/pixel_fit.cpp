/*
 * Turns a terminal's size into a whole-number scale and a centred cell position, and maps device
 * rows back to screen rows. A Scale of 0, with the other fields left at zero, tells the caller
 * that no picture fits.
 */
#include "platform/pixel_fit.h"

#include <algorithm>
#include <cstdint>

TerminalSize Bounded(TerminalSize size) {
  // Both cell sizes become 0, which FitPixels answers with Scale 0.
  if (size.CellWidth > MostCellWidth || size.CellHeight > MostCellHeight) size.CellWidth = size.CellHeight = 0;
  size.ImageWidth = std::min(size.ImageWidth, MostPictureSide);
  size.ImageHeight = std::min(size.ImageHeight, MostPictureSide);
  return size;
}

// The sizes are multiplied in 64 bits: every product of two ints fits.
PixelFit FitPixels(const TerminalSize& size) {
  PixelFit fit;
  if (size.CellWidth <= 0 || size.CellHeight <= 0 || size.Columns <= 0 || size.Rows <= 1) return fit;
  const std::int64_t across = std::int64_t{size.Columns} * size.CellWidth;
  const std::int64_t down = std::int64_t{size.Rows - 1} * size.CellHeight;
  // For 100 columns of 10 pixels and 31 rows of 20, 1000 / 320 gives 3 and 600 / 240 gives 2, so
  // the scale is 2. The 640x480 picture takes 64 by 24 cells and starts at column 18, row 3.
  std::int64_t scale = std::min({across / ScreenWidth, down / 240, std::int64_t{MostPictureSide / 240},
                                 std::int64_t{MostPictureSide / ScreenWidth}});
  // An image side of 0 sets no limit.
  if (size.ImageWidth > 0) scale = std::min<std::int64_t>(scale, size.ImageWidth / ScreenWidth);
  if (size.ImageHeight > 0) scale = std::min<std::int64_t>(scale, size.ImageHeight / 240);
  fit.Scale = static_cast<int>(std::max<std::int64_t>(0, scale));
  if (fit.Scale == 0) return fit;
  fit.Width = ScreenWidth * fit.Scale;
  fit.Height = 240 * fit.Scale;
  fit.CellWidth = size.CellWidth;
  fit.CellHeight = size.CellHeight;
  const int columns = (fit.Width + size.CellWidth - 1) / size.CellWidth;
  const int rows = (fit.Height + size.CellHeight - 1) / size.CellHeight;
  fit.Left = (size.Columns - columns) / 2;
  fit.Top = std::max(0, (size.Rows - 1 - rows) / 2);
  return fit;
}

std::vector<int> ScreenRowsOf(int height) {
  std::vector<int> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = ScreenRowOf(y, height);
  return rows;
}
