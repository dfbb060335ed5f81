#include "platform/chosen_backend.h"

#include <unistd.h>

ChosenBackend::ChosenBackend(ScreenChoice choice) : choice_(choice) {}

ScreenBackend* ChosenBackend::Choose() {
  const bool automatic = choice_ == ScreenChoice::Automatic;
  if (automatic || choice_ == ScreenChoice::Window) {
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
