#pragma once
// The screen in grey half blocks: every cell is an upper half block, its ink
// the top half and its paper the bottom one. The 320x200 screen is fitted to
// the terminal at 4:3, each cell half averaging the blocks of 4x4 pixels (the
// tools' chunks) it covers, weighed by the part it covers.

#include <vector>

#include "platform/terminal_painter.h"
#include "platform/text_cells.h"

// Where the picture lands in the terminal, in cells.
struct TerminalLayout {
  int Columns = 0, Rows = 0;  // the terminal
  int Width = 0, Height = 0;  // the picture
  int Left = 0, Top = 0;      // its top-left cell, 0-based
  friend bool operator==(const TerminalLayout&, const TerminalLayout&) = default;
};
TerminalLayout FitPicture(int columns, int rows);

// One block's share of a cell half, along one axis.
struct FilterTap {
  int Pixel;  // the block's place along the axis
  float Weight;
};

class HalfBlockPainter final : public TerminalPainter {
 public:
  void Resize(const TerminalSize& size) override;
  void Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) override;

 private:
  TerminalLayout layout_;
  TextCellScreen cells_;
  std::vector<std::vector<FilterTap>> columnTaps_, rowTaps_;
  std::vector<float> blocks_, narrowRows_, sum_;
};
