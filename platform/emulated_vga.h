#pragma once
// A VGA adapter emulated in memory: the video mode, the 256-entry DAC with
// 6-bit components, the 64000 bytes of video memory and a vertical retrace
// at the mode-13h rate. A ScreenBackend shows the picture and supplies keys;
// the console and the break flag are left to the concrete platform.

#include <chunkmovie.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"

inline constexpr double RetraceHz = CM_RETRACE_HZ;
inline constexpr std::int64_t RetracePeriodNs = static_cast<std::int64_t>(1e9 / RetraceHz);

// Where the picture goes: a window, a terminal, or nowhere.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual void EnterGraphics() = 0;  // mode 19 was set
  virtual void LeaveGraphics() = 0;  // mode 3 was set again
  // Shows the picture; called at a retrace, only when something changed.
  virtual void Present(const std::uint8_t* videoMemory, const Dac& dac) = 0;
  // False when nothing is shown: the retrace is then not waited for, unless
  // the program looks for keys between retraces.
  virtual bool ShowsPicture() const = 0;
  // Called at every shown retrace: true when the picture must be drawn again
  // although it did not change (a resized or uncovered window or terminal).
  virtual bool NeedsRedraw() { return false; }
  virtual bool KeyAvailable() = 0;
  virtual void FlushKeyboard() = 0;
  // A backend that does not tell keys apart takes every waiting one as one Key::Other.
  virtual KeyPress ReadKey() {
    if (!KeyAvailable()) return {};
    FlushKeyboard();
    return {Key::Other};
  }
  // See Platform; a backend that never falls behind ignores it.
  virtual void LeavePicturesOutWhenBehind(std::uint64_t) {}
  virtual std::uint64_t PicturesLeftOut() const { return 0; }
  // Waits for the clock to reach the time between retraces; a backend with
  // output still to hand over hands it over meanwhile.
  virtual void SleepUntil(Clock& clock, std::int64_t nanoseconds) { clock.SleepUntil(nanoseconds); }
};

// The standard VGA power-on palette of mode 13h (entry 0 black).
const Dac& DefaultVgaPalette();

class EmulatedVga : public Platform {
 public:
  EmulatedVga(ScreenBackend& backend, Clock& clock);

  std::uint8_t GetVideoMode() override;
  void SetVideoMode(std::uint8_t mode) override;
  void SetDacEntry(std::uint8_t index, Rgb colour) override;
  Rgb GetDacEntry(std::uint8_t index) override;
  std::uint8_t* VideoMemory() override;
  void VideoMemoryWritten() override;
  void WaitRetrace() override;
  std::int64_t NowNanoseconds() override { return clock_.NowNanoseconds(); }
  bool KeyAvailable() override;
  void FlushKeyboard() override;
  KeyPress ReadKey() override;
  void LeavePicturesOutWhenBehind(std::uint64_t mostBytesPerSecond) override {
    backend_.LeavePicturesOutWhenBehind(mostBytesPerSecond);
  }
  std::uint64_t PicturesLeftOut() override { return backend_.PicturesLeftOut(); }

  std::uint64_t RetraceCount() const { return retraceCount_; }
  const Dac& CurrentDac() const { return dac_; }

 private:
  void PresentIfChanged();

  ScreenBackend& backend_;
  Clock& clock_;
  std::uint8_t mode_ = TextMode;
  Dac dac_{};
  std::vector<std::uint8_t> videoMemory_;
  // What the backend shows now, to present only pictures that changed.
  std::vector<std::uint8_t> presentedMemory_;
  Dac presentedDac_{};
  bool presentPending_ = false;  // a new mode's first picture is not shown yet
  std::uint64_t retraceCount_ = 0;
  bool keysAwaited_ = false;  // the program has looked for a key
};

// The adapter alone, without a console or breaks: for measuring and testing
// the adapter and its backends by themselves.
class BareVga final : public EmulatedVga {
 public:
  using EmulatedVga::EmulatedVga;
  void WriteConsole(std::string_view) override {}
  bool BreakPending() override { return false; }
  void ClearBreak() override {}
};
