#pragma once
// The backend of a real run. The choice is made when graphics mode is first
// set, so a tool that stays in text mode never opens a window or touches the
// terminal settings. Until then, and when nothing else can be had, keys come
// as in the headless backend. The automatic choice tries a window only where
// a display is named (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), and the
// terminal when standard input is one. The picture then goes to standard
// output if that is the terminal too, else to the controlling terminal
// (`chunkplay M.CMV | tee log`), while the console text stays on standard
// output. A window that was asked for by name but cannot be opened leaves the
// run headless, and so does a terminal asked for where there is none (with a
// note on standard error). ScreenOfARun tells, without showing anything, which of these
// a run started like this one would get.

#include <memory>
#include <optional>

#include "platform/emulated_vga.h"
#include "platform/headless_backend.h"
#include "platform/owned_fd.h"
#include "platform/screen_choice.h"
#include "platform/screen_settings.h"
#include "platform/terminal_backend.h"
#include "platform/window_backend.h"

class ChosenBackend final : public ScreenBackend {
 public:
  explicit ChosenBackend(const ScreenSettings& settings);

  void EnterGraphics() override;
  void LeaveGraphics() override;
  void Present(const std::uint8_t* videoMemory, const Dac& dac) override { active_->Present(videoMemory, dac); }
  bool ShowsPicture() const override { return active_->ShowsPicture(); }
  bool NeedsRedraw() override { return active_->NeedsRedraw(); }
  bool KeyAvailable() override { return active_->KeyAvailable(); }
  void FlushKeyboard() override { active_->FlushKeyboard(); }
  KeyPress ReadKey() override { return active_->ReadKey(); }
  void LeavePicturesOutWhenBehind(std::uint64_t mostBytesPerSecond) override;
  std::uint64_t PicturesLeftOut() const override { return active_->PicturesLeftOut(); }
  void SleepUntil(Clock& clock, std::int64_t nanoseconds) override { active_->SleepUntil(clock, nanoseconds); }

  // True while the picture covers the text console (the terminal in graphics mode).
  bool CoversConsole() const { return active_ == terminal_.get() && terminal_->ShowsPicture(); }

 private:
  ScreenBackend* Choose();
  bool OpenTerminal();

  ScreenChoice choice_;
  std::optional<TerminalMode> terminalMode_;
  bool chosen_ = false;
  HeadlessBackend headless_;
  OwnedFd controllingTerminal_;  // outlives terminal_, which draws on it
  std::unique_ptr<WindowBackend> window_;
  std::unique_ptr<TerminalBackend> terminal_;
  ScreenBackend* active_ = &headless_;
  std::optional<std::uint64_t> leaveOut_;  // passed on to the terminal when it opens
};

// Window, Terminal or None: where a run with this choice, started with this
// process's environment, standard input and output, would show its picture.
// The window counts where the video library starts on a display; none opens.
ScreenChoice ScreenOfARun(ScreenChoice choice);
