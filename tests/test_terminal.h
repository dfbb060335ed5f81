#pragma once
// A small terminal for the tests: it reads what the terminal backend writes
// and keeps what a terminal would then show. Text cells with their colours
// (cursor moves, SGR truecolour, clearing, UTF-8), sixel images drawn onto a
// pixel canvas at the cursor's cell, and images of the APC "G" graphics
// protocol (palette PNG payloads, placed at the cursor, edited by rectangles).
// Whatever it does not understand is counted, so a test can insist on none.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TestTerminal {
 public:
  TestTerminal(int columns, int rows, int cellWidth = 10, int cellHeight = 20);
  void Feed(std::string_view bytes);

  struct Cell {
    char32_t Glyph = U' ';
    std::uint32_t Ink = 0, Paper = 0;
  };
  const Cell& At(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }

  // The sixel canvas over the whole terminal; colours as 0xRRGGBB of percents.
  std::uint32_t SixelPixel(int x, int y) const { return canvas_[static_cast<std::size_t>(y * canvasWidth_ + x)]; }
  int SixelImages() const { return sixelImages_; }

  struct Image {
    int Width = 0, Height = 0;
    int Row = 0, Column = 0;  // where it was placed
    std::vector<std::uint32_t> Rgb;
  };
  // Null when no such image exists.
  const Image* GraphicsImage(int id) const;
  int GraphicsCommands() const { return graphicsCommands_; }
  int Placements() const { return placements_; }  // images placed again

  int NotUnderstood() const { return notUnderstood_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

 private:
  void Put(char32_t glyph);
  void ControlSequence(std::string_view parameters, char final);
  void Sixel(std::string_view body);
  void Graphics(std::string_view body);
  void FinishGraphics();
  void Clear();

  int columns_, rows_, cellWidth_, cellHeight_, canvasWidth_;
  std::vector<Cell> cells_;
  std::vector<std::uint32_t> canvas_;
  int row_ = 0, column_ = 0;
  std::uint32_t ink_ = 0xFFFFFF, paper_ = 0;
  int sixelImages_ = 0, graphicsCommands_ = 0, placements_ = 0, notUnderstood_ = 0;
  std::map<int, Image> images_;
  std::string graphicsKeys_, graphicsPayload_;
  // Parser state between calls.
  enum class State { Text, Escape, Csi, Dcs, Apc, StringEscape } state_ = State::Text;
  std::string sequence_;
  State stringKind_ = State::Text;
  char32_t utf8_ = 0;
  int utf8Left_ = 0;
};

// A screen of random pixels in blocks of `block` x `block`: black (0) and
// white (255) when `levels` is 2, else the indices 0 .. levels-1.
std::vector<std::uint8_t> RandomScreen(unsigned seed, int block = 1, std::uint8_t levels = 2);

// The colour a braille cell shows at its dot in column 0..1, row 0..3.
std::uint32_t BrailleDotColour(const TestTerminal::Cell& cell, int column, int row);

// How many dots of the braille picture that FitBraille(columns, rows) lays
// out show another colour than the screen pixel they stand for (the top-left
// one of their block, at a fraction).
int WrongBrailleDots(const TestTerminal& terminal, int columns, int rows, const std::vector<std::uint8_t>& screen,
                     const std::array<std::uint32_t, 256>& colours);

// Decodes a PNG with a palette: width, height and colours; false on anything else.
bool DecodePalettePng(std::string_view png, int& width, int& height, std::vector<std::uint32_t>& rgb);
