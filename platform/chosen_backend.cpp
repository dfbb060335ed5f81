#include "platform/chosen_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/setting_note.h"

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

// The order in which a run tries the screens, for a run and for the question
// which screen a run would get alike. Each test is made only where its screen
// is to be tried.
template <typename WindowOpens, typename TerminalOpens>
ScreenChoice Decide(ScreenChoice choice, WindowOpens windowOpens, TerminalOpens terminalOpens) {
  const bool automatic = choice == ScreenChoice::Automatic;
  if ((automatic && DisplayReachable()) || choice == ScreenChoice::Window) {
    if (windowOpens()) return ScreenChoice::Window;
    if (!automatic) return ScreenChoice::None;
  }
  if (choice == ScreenChoice::Terminal || (automatic && ::isatty(STDIN_FILENO))) {
    return terminalOpens() ? ScreenChoice::Terminal : ScreenChoice::None;
  }
  return ScreenChoice::None;
}

// The controlling terminal, opened anew as pagers do, for the picture of a
// run whose standard output is piped or redirected.
OwnedFd OpenControllingTerminal() { return OwnedFd(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)); }

}  // namespace

ChosenBackend::ChosenBackend(const ScreenSettings& settings)
    : choice_(settings.Screen), terminalMode_(settings.Terminal) {}

ScreenBackend* ChosenBackend::Choose() {
  const ScreenChoice screen = Decide(
      choice_,
      [&] {
        window_ = MakeWindowBackend();
        if (window_ != nullptr && window_->Open()) return true;
        window_.reset();
        return false;
      },
      [&] { return OpenTerminal(); });
  if (screen == ScreenChoice::Window) return window_.get();
  if (screen == ScreenChoice::Terminal) return terminal_.get();
  return &headless_;
}

// Standard output is drawn on when it is the terminal. Piped or redirected,
// it keeps only the console text and the picture goes to the controlling
// terminal; without one there is nothing to show on, which is said when the
// terminal was asked for by name.
bool ChosenBackend::OpenTerminal() {
  int output = STDOUT_FILENO;
  if (!::isatty(STDOUT_FILENO)) {
    controllingTerminal_ = OpenControllingTerminal();
    if (!controllingTerminal_.Valid()) {
      if (choice_ == ScreenChoice::Terminal) {
        WriteSettingNote("note: " + std::string(ScreenVariable) +
                         "=terminal, but there is no terminal here to show the picture on: nothing is shown");
      }
      return false;
    }
    output = controllingTerminal_.Get();
  }
  terminal_ = std::make_unique<TerminalBackend>(STDIN_FILENO, output, terminalMode_);
  if (leaveOut_) terminal_->LeavePicturesOutWhenBehind(*leaveOut_);
  return true;
}

void ChosenBackend::EnterGraphics() {
  if (!chosen_) {
    active_ = Choose();
    chosen_ = true;
  }
  active_->EnterGraphics();
}

void ChosenBackend::LeaveGraphics() { active_->LeaveGraphics(); }

ScreenChoice ScreenOfARun(ScreenChoice choice) {
  return Decide(
      choice,
      [] {
        const auto window = MakeWindowBackend();
        return window != nullptr && window->FindsADisplay();
      },
      [] { return ::isatty(STDOUT_FILENO) || OpenControllingTerminal().Valid(); });
}

void ChosenBackend::LeavePicturesOutWhenBehind(std::uint64_t mostBytesPerSecond) {
  leaveOut_ = mostBytesPerSecond;
  if (terminal_ != nullptr) terminal_->LeavePicturesOutWhenBehind(mostBytesPerSecond);
}
