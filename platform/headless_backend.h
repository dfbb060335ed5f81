#pragma once
// No display: nothing is shown and nothing is waited for. A key is
// available once standard input has a byte or has ended.

#include "platform/emulated_vga.h"

class HeadlessBackend final : public ScreenBackend {
 public:
  void EnterGraphics() override {}
  void LeaveGraphics() override {}
  void Present(const std::uint8_t*, const Dac&) override {}
  bool ShowsPicture() const override { return false; }
  bool KeyAvailable() override;
  void FlushKeyboard() override;
  // A byte of standard input is a character; its end is Key::End.
  KeyPress ReadKey() override;
};
