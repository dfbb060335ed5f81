#include "platform/pixel_fit.h"

#include <algorithm>

PixelFit FitPixels(const TerminalSize& size) {
  PixelFit fit;
  if (size.CellWidth <= 0 || size.CellHeight <= 0) return fit;
  const int across = size.Columns * size.CellWidth;
  const int down = (size.Rows - 1) * size.CellHeight;
  int scale = std::min(across / ScreenWidth, down / 240);
  if (size.ImageWidth > 0) scale = std::min(scale, size.ImageWidth / ScreenWidth);
  if (size.ImageHeight > 0) scale = std::min(scale, size.ImageHeight / 240);
  fit.Scale = std::max(0, scale);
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
