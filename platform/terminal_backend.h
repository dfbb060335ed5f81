#pragma once
// The picture in the terminal itself. Graphics mode switches to the
// alternate screen, hides the cursor and puts the terminal in raw mode
// without echo (signals stay on, so Ctrl-C still breaks). Every cell is an
// upper half block in 24-bit colour, its foreground the top pixel and its
// background the bottom one; the 320x200 picture is fitted to the terminal at
// 4:3, each cell half averaging the pixels it covers, and only cells that
// changed since the last picture are written. Text mode puts back the saved
// terminal settings and the normal screen.

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated_vga.h"

// Where the picture lands in the terminal, in cells.
struct TerminalLayout {
  int Columns = 0, Rows = 0;  // the terminal
  int Width = 0, Height = 0;  // the picture
  int Left = 0, Top = 0;      // its top-left cell, 0-based
  friend bool operator==(const TerminalLayout&, const TerminalLayout&) = default;
};
TerminalLayout FitPicture(int columns, int rows);

// One picture pixel's share of a cell half, along one axis.
struct FilterTap {
  int Pixel;
  float Weight;
};

class TerminalBackend final : public ScreenBackend {
 public:
  TerminalBackend(int inputFd, int outputFd);
  ~TerminalBackend() override { LeaveGraphics(); }  // never leaves the terminal raw
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  void Present(const std::uint8_t* videoMemory, const Dac& dac) override;
  bool ShowsPicture() const override { return inGraphics_; }
  bool NeedsRedraw() override;
  bool KeyAvailable() override;
  void FlushKeyboard() override;

  std::uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  struct Cell {
    std::uint32_t Top = 0, Bottom = 0;  // 0xRRGGBB
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  TerminalLayout CurrentLayout() const;
  void Sample(const std::uint8_t* videoMemory, const Dac& dac);
  void AppendChangedCells();
  void Write(const std::string& bytes);

  int input_, output_;
  bool inGraphics_ = false;
  bool inputIsTerminal_ = false;
  termios saved_{};
  TerminalLayout layout_;
  std::vector<Cell> cells_, shownCells_;  // row-major, layout_.Width x layout_.Height
  std::vector<bool> shownValid_;
  std::vector<std::vector<FilterTap>> columnTaps_, rowTaps_;
  std::vector<float> narrowRows_;
  std::string out_;
  std::uint64_t bytesWritten_ = 0;
};
