/*
 * Keeps the next picture of a cell rectangle beside the one the terminal shows and writes the
 * difference as cursor moves, colours and UTF-8. Reset comes first, as it sizes the arrays.
 * AppendChanges then writes the cells that differ and records them as shown.
 */
#include "platform/text_cells.h"

#include "platform/terminal_painter.h"
#include "platform/terminal_sequences.h"

void AppendUtf8(std::string& out, char32_t glyph) {
  if (glyph < 0x80) {
    out += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    out += static_cast<char>(0xC0 | (glyph >> 6));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  } else {
    // Three bytes reach up to 0xFFFF; U+2580, for example, becomes E2 96 80.
    out += static_cast<char>(0xE0 | (glyph >> 12));
    out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  }
}

void TextCellScreen::Reset(int width, int height, int left, int top) {
  width_ = width;
  height_ = height;
  left_ = left;
  top_ = top;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  next_.assign(count, TextCell{});
  shown_.assign(count, TextCell{});
  known_.assign(count, false);
  clear_ = true;
}

void TextCellScreen::AppendChanges(std::string& out) {
  if (clear_) {
    out += ResetAndClear;
    clear_ = false;
  }
  // Lies above every 0xRRGGBB value, so the first cell written in a call sends its paper, whatever
  // colours were left from before.
  constexpr std::uint32_t Unset = 0xFFFFFFFF;
  std::uint32_t ink = Unset, paper = Unset;
  for (int row = 0; row < height_; ++row) {
    bool cursorHere = false;
    for (int column = 0; column < width_; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * width_ + column);
      const TextCell& cell = next_[index];
      if (known_[index] && shown_[index] == cell) {
        // The terminal's cursor stays in front of the skipped cell, so the next changed one needs
        // a move.
        cursorHere = false;
        continue;
      }
      if (!cursorHere) {
        AppendCursorTo(out, top_ + row, left_ + column);
        cursorHere = true;
      }
      const bool newInk = cell.Glyph != U' ' && cell.Ink != ink;
      const bool newPaper = cell.Paper != paper;
      if (newInk || newPaper) {
        out += ControlSequence;
        if (newInk) {
          AppendColour(out, false, cell.Ink);
          ink = cell.Ink;
          if (newPaper) out += ';';
        }
        if (newPaper) {
          AppendColour(out, true, cell.Paper);
          paper = cell.Paper;
        }
        out += 'm';
      }
      AppendUtf8(out, cell.Glyph);
      shown_[index] = cell;
      known_[index] = true;
    }
  }
}
