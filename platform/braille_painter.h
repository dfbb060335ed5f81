#pragma once
// The screen in braille cells: each cell holds 2x4 dots, so 160x50 cells
// show the 320x200 pixels one to one. A smaller terminal shows the screen at
// a whole fraction (1/2, 1/3, ...), every dot standing for an n x n block of
// pixels. Each cell has two colours: its darkest and its brightest pixel.
// The dots mark the pixels of the rarer of the two, on the other as paper,
// so a cell of at most two colours is shown exactly; where a dot stands for
// a block of mixed pixels it is set by an ordered dither of the block's mean
// brightness between the two.

#include <vector>

#include "platform/terminal_painter.h"
#include "platform/text_cells.h"

struct BrailleLayout {
  int Fraction = 1;           // every dot stands for Fraction x Fraction pixels
  int Width = 0, Height = 0;  // the picture, in cells
  int Left = 0, Top = 0;      // its top-left cell, 0-based
  friend bool operator==(const BrailleLayout&, const BrailleLayout&) = default;
};
BrailleLayout FitBraille(int columns, int rows);

// The braille character's bit for the dot in column 0..1, row 0..3 of a cell.
std::uint8_t BrailleDotBit(int column, int row);

class BraillePainter final : public TerminalPainter {
 public:
  void Resize(const TerminalSize& size) override;
  void Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) override;

 private:
  void PaintEveryPixel(const std::uint8_t* pixels, const ScreenColours& colours, const int* brightness);
  void PaintFraction(const std::uint8_t* pixels, const ScreenColours& colours, const int* brightness);

  BrailleLayout layout_;
  TextCellScreen cells_;
  std::vector<int> dotOfColumn_;  // per pixel column
  std::vector<int> dotSums_, dotCounts_;
  struct Extremes {
    int Darkest, Brightest;  // palette indices
  };
  std::vector<Extremes> extremes_;
  // The pixels and colours the cells were made of, at one dot a pixel.
  bool shownKnown_ = false;
  std::vector<std::uint8_t> shown_;
  ScreenColours shownColours_{};
};
