#include "platform/chosen_backend.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// Without a display to connect to, an automatic choice does not try the
// window at all: probing costs time and makes the video library complain.
bool DisplayReachable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

ChosenBackend::ChosenBackend(ScreenChoice choice) : choice_(choice) {}

ScreenBackend* ChosenBackend::Choose() {
  const bool automatic = choice_ == ScreenChoice::Automatic;
  if ((automatic && DisplayReachable()) || choice_ == ScreenChoice::Window) {
    window_ = MakeWindowBackend();
    if (window_ != nullptr && window_->Open()) return window_.get();
    window_.reset();
    if (!automatic) return &headless_;
  }
  const bool onTerminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
  if (choice_ == ScreenChoice::Terminal || (automatic && onTerminal)) {
    terminal_ = std::make_unique<TerminalBackend>(STDIN_FILENO, STDOUT_FILENO);
    return terminal_.get();
  }
  return &headless_;
}

void ChosenBackend::EnterGraphics() {
  if (!chosen_) {
    active_ = Choose();
    chosen_ = true;
  }
  active_->EnterGraphics();
}

void ChosenBackend::LeaveGraphics() { active_->LeaveGraphics(); }
