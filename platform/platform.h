#pragma once
// The outside world as the tools see it: the text console, a VGA-like video
// adapter (video mode, 256-entry DAC, 64000 bytes of video memory, vertical
// retrace) and the keyboard. The library reaches the screen and the keys only
// through this interface; the window, terminal and headless backends and the
// test double implement it.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/key_press.h"

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;
inline constexpr int ScreenBytes = ScreenWidth * ScreenHeight;

inline constexpr std::uint8_t TextMode = 3;       // 80x25 colour text
inline constexpr std::uint8_t GraphicsMode = 19;  // 13h: 320x200, 256 colours

// One DAC entry; each component is 6 bits (0..63).
struct Rgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Dac = std::array<Rgb, 256>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Console: the bytes are written and flushed at once.
  virtual void WriteConsole(std::string_view bytes) = 0;
  // True once a break (Ctrl-C, SIGTERM, SIGHUP) has arrived and not been taken.
  virtual bool BreakPending() = 0;
  virtual void ClearBreak() = 0;

  // Video adapter.
  virtual std::uint8_t GetVideoMode() = 0;
  virtual void SetVideoMode(std::uint8_t mode) = 0;              // clears video memory
  virtual void SetDacEntry(std::uint8_t index, Rgb colour) = 0;  // components kept to 6 bits
  virtual Rgb GetDacEntry(std::uint8_t index) = 0;
  virtual std::uint8_t* VideoMemory() = 0;  // ScreenBytes bytes, row-major
  virtual void VideoMemoryWritten() = 0;    // told after every whole-screen copy onto it
  virtual void WaitRetrace() = 0;           // returns at the start of the next retrace
  // The time of the clock the retraces keep, for a program that keeps a pace of its own.
  virtual std::int64_t NowNanoseconds() = 0;

  // Keyboard.
  virtual bool KeyAvailable() = 0;   // a keystroke waits; it is not taken
  virtual void FlushKeyboard() = 0;  // every waiting keystroke is discarded
  // Takes the next waiting keystroke, or Key::None when none waits.
  virtual KeyPress ReadKey() = 0;
  // For a program that keeps its own clock: a picture the screen cannot take
  // in time (a terminal that reads slower than it is written to, or beyond
  // mostBytesPerSecond when that is not 0) is left out, and the newest drawn
  // once it can. By default every picture is shown, however long that takes.
  virtual void LeavePicturesOutWhenBehind(std::uint64_t mostBytesPerSecond) { (void)mostBytesPerSecond; }
  // The pictures left out so far.
  virtual std::uint64_t PicturesLeftOut() { return 0; }
};
