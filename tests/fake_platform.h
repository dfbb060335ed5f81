#pragma once
// A platform for tests: the console captured as bytes, a fake clock, scripted
// keys and breaks, and a record of every picture copied onto video memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/emulated_vga.h"

class FakeClock final : public Clock {
 public:
  std::int64_t NowNanoseconds() override { return now; }
  void SleepUntil(std::int64_t nanoseconds) override {
    if (nanoseconds > now) now = nanoseconds;
  }
  std::int64_t now = 0;
};

// What the user saw after one copy onto video memory.
struct ShownPicture {
  std::uint64_t Retrace;  // retraces waited before the copy
  std::vector<std::uint8_t> Pixels;
  Dac Colours;
};

class FakeScreen final : public ScreenBackend {
 public:
  void EnterGraphics() override { ++graphicsEntered; }
  void LeaveGraphics() override { ++graphicsLeft; }
  void Present(const std::uint8_t*, const Dac&) override { ++presented; }
  bool ShowsPicture() const override { return true; }
  bool KeyAvailable() override { return keyWaiting; }
  void FlushKeyboard() override {
    keyWaiting = false;
    ++flushes;
  }
  bool keyWaiting = false;
  int graphicsEntered = 0, graphicsLeft = 0, presented = 0, flushes = 0;
};

class FakePlatform final : public EmulatedVga {
 public:
  FakePlatform() : EmulatedVga(screen, clock) {}

  void WriteConsole(std::string_view bytes) override { console.append(bytes); }
  bool BreakPending() override;
  void ClearBreak() override { breakAtRetrace.reset(); }
  void VideoMemoryWritten() override;
  void SetVideoMode(std::uint8_t mode) override;
  bool KeyAvailable() override;
  KeyPress ReadKey() override;

  // Keys read one by one, each once that many retraces have passed.
  struct ScriptedKey {
    std::uint64_t Retrace;
    KeyPress Press;
  };
  std::vector<ScriptedKey> keys;
  // A key arrives once this many retraces have passed (0: at once).
  std::optional<std::uint64_t> keyAtRetrace;
  // A break arrives once this many retraces have passed.
  std::optional<std::uint64_t> breakAtRetrace;
  // Or once this says so: it is asked whenever the program looks for a break,
  // until it has said yes.
  std::function<bool()> breakWhen;
  // A run that waits this many retraces without a key gets one, and the test sees it.
  std::uint64_t retraceLimit = 200000;
  bool ranOutOfRetraces = false;

  std::string console;
  std::vector<ShownPicture> shown;
  std::vector<std::uint8_t> modesSet;
  FakeScreen screen;
  FakeClock clock;
};
