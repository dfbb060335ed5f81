/*
 * Translates between screen choices and their names through one table, and reads the choice from
 * the environment. A value that matches no name produces a warning and falls back to the automatic
 * choice.
 */
#include "platform/screen_choice.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/setting_note.h"

namespace {

// Automatic has no entry, so a failed lookup in either direction ends in it, and the warning lists
// just the names a user can pick.
constexpr std::pair<ScreenChoice, std::string_view> NamedChoices[] = {
    {ScreenChoice::Window, "window"}, {ScreenChoice::Terminal, "terminal"}, {ScreenChoice::None, "none"}};

}  // namespace

ScreenChoice ParseScreenChoice(std::string_view name) {
  for (const auto& [choice, named] : NamedChoices) {
    if (name == named) return choice;
  }
  return ScreenChoice::Automatic;
}

std::string_view ScreenChoiceName(ScreenChoice choice) {
  for (const auto& [named, name] : NamedChoices) {
    if (choice == named) return name;
  }
  return "automatic";
}

ScreenChoice ScreenChoiceFromEnvironment() {
  const char* value = std::getenv(ScreenVariable);
  // Unset and empty both mean no wish was made, so neither is warned about.
  if (value == nullptr || *value == '\0') return ScreenChoice::Automatic;
  const ScreenChoice choice = ParseScreenChoice(value);
  if (choice == ScreenChoice::Automatic) {
    std::vector<std::string_view> names;
    for (const auto& [named, name] : NamedChoices) names.push_back(name);
    WriteSettingNote("warning: " + std::string(ScreenVariable) + " takes " + NamesInWords(names) +
                     "; the screen is chosen as without it");
  }
  return choice;
}
