#pragma once
// The platform's two settings from the environment, read and checked in this
// one place when a run starts, then passed down as values: CHUNKMOVIE_SCREEN
// (which screen) and CHUNKMOVIE_TERMINAL (how the terminal draws). A value
// that names nothing is warned about on standard error and leaves the
// choice automatic.

#include <optional>

#include "platform/screen_choice.h"
#include "platform/terminal_mode.h"

struct ScreenSettings {
  ScreenSettings(ScreenChoice screen = ScreenChoice::Automatic, std::optional<TerminalMode> terminal = std::nullopt)
      : Screen(screen), Terminal(terminal) {}
  ScreenChoice Screen;
  std::optional<TerminalMode> Terminal;  // none: the terminal is asked what it speaks
};

ScreenSettings ScreenSettingsFromEnvironment();
