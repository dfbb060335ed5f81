#pragma once
// The picture in a window of its own (SDL2). The window opens when graphics
// mode is set and closes in text mode; it shows video memory through the DAC,
// 320x200 stretched to 4:3 with sharp pixels, and can be resized. A key
// pressed in it, or closing it, is a keystroke.

#include <memory>

#include "platform/emulated_vga.h"

class WindowBackend : public ScreenBackend {
 public:
  // Opens the window; false when no window can be opened on this machine.
  virtual bool Open() = 0;
  // Whether Open would find a display here, asked without opening a window.
  virtual bool FindsADisplay() = 0;
};

// Null when the program was built without a window backend or this machine has no SDL2.
std::unique_ptr<WindowBackend> MakeWindowBackend();

inline constexpr int DefaultWindowWidth = 960;
inline constexpr int DefaultWindowHeight = 720;
