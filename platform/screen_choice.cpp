#include "platform/screen_choice.h"

#include <cstdlib>
#include <utility>

namespace {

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
  return value == nullptr ? ScreenChoice::Automatic : ParseScreenChoice(value);
}
