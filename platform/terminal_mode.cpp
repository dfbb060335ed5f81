/*
 * Maps the names of the drawing modes to their values and back through one table, so a name added
 * there is parsed, printed and listed in the warning alike.
 */
#include "platform/terminal_mode.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/setting_note.h"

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
  if (value == nullptr || *value == '\0') return std::nullopt;
  const std::optional<TerminalMode> mode = ParseTerminalMode(value);
  // Only a value that matches no name gets the note; unset and empty have returned before it
  // without a word. All three give nullopt, so a caller cannot tell them apart.
  if (!mode) {
    std::vector<std::string_view> names;
    for (const NamedMode& named : Modes) names.push_back(named.Name);
    WriteSettingNote("warning: " + std::string(TerminalModeVariable) + " takes " + NamesInWords(names) +
                     "; the terminal is asked what it speaks");
  }
  return mode;
}

std::string_view TerminalModeName(TerminalMode mode) {
  for (const NamedMode& named : Modes) {
    if (named.Mode == mode) return named.Name;
  }
  return {};
}
