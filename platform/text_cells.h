#pragma once
// A rectangle of terminal cells, each one character in an ink and a paper
// colour, and what the terminal shows of it. Only the cells that differ from
// what is shown are written: the cursor moves where a run of changed cells
// starts, and a colour is sent only when it differs from the last one sent.

#include <cstdint>
#include <string>
#include <vector>

struct TextCell {
  char32_t Glyph = U' ';             // a space shows its paper alone; its ink is then 0
  std::uint32_t Ink = 0, Paper = 0;  // 0xRRGGBB
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

class TextCellScreen {
 public:
  // A new rectangle at (left, top), in cells from 0; the terminal is cleared
  // before the next changes, so every cell is written again.
  void Reset(int width, int height, int left, int top);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture to show next, row after row, Width() x Height() cells.
  std::vector<TextCell>& Next() { return next_; }
  void AppendChanges(std::string& out);

 private:
  int width_ = 0, height_ = 0, left_ = 0, top_ = 0;
  bool clear_ = true;
  std::vector<TextCell> next_, shown_;
  std::vector<bool> known_;
};

void AppendUtf8(std::string& out, char32_t glyph);
