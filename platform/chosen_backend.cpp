#include "platform/chosen_backend.h"

#include <fcntl.h>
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
  if (choice_ == ScreenChoice::Terminal || (automatic && ::isatty(STDIN_FILENO))) return OpenTerminal();
  return &headless_;
}

// Standard output is drawn on when it is the terminal. Piped or redirected,
// it keeps only the console text and the picture goes to the controlling
// terminal, opened anew as pagers do; without one there is nothing to show on
// unless the terminal was asked for by name.
ScreenBackend* ChosenBackend::OpenTerminal() {
  int output = STDOUT_FILENO;
  if (!::isatty(STDOUT_FILENO)) {
    controllingTerminal_ = OwnedFd(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (controllingTerminal_.Valid()) {
      output = controllingTerminal_.Get();
    } else if (choice_ == ScreenChoice::Automatic) {
      return &headless_;
    }
  }
  terminal_ = std::make_unique<TerminalBackend>(STDIN_FILENO, output);
  return terminal_.get();
}

void ChosenBackend::EnterGraphics() {
  if (!chosen_) {
    active_ = Choose();
    chosen_ = true;
  }
  active_->EnterGraphics();
}

void ChosenBackend::LeaveGraphics() { active_->LeaveGraphics(); }
