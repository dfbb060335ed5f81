#include "platform/terminal_mode.h"

#include <cstdlib>

namespace {

struct NamedMode {
  std::string_view Name;
  TerminalMode Mode;
};

constexpr NamedMode Modes[] = {
    {"kitty", TerminalMode::Kitty},
    {"sixel", TerminalMode::Sixel},
    {"braille", TerminalMode::Braille},
    {"blocks", TerminalMode::Blocks},
};

}  // namespace

std::optional<TerminalMode> ParseTerminalMode(std::string_view name) {
  for (const NamedMode& mode : Modes) {
    if (mode.Name == name) return mode.Mode;
  }
  return std::nullopt;
}

std::optional<TerminalMode> TerminalModeFromEnvironment() {
  const char* value = std::getenv(TerminalModeVariable);
  return value == nullptr ? std::nullopt : ParseTerminalMode(value);
}

std::string_view TerminalModeName(TerminalMode mode) {
  for (const NamedMode& named : Modes) {
    if (named.Mode == mode) return named.Name;
  }
  return {};
}
