#include "platform/screen_choice.h"

#include <cstdlib>

ScreenChoice ParseScreenChoice(std::string_view name) {
  if (name == "window") return ScreenChoice::Window;
  if (name == "terminal") return ScreenChoice::Terminal;
  if (name == "none") return ScreenChoice::None;
  return ScreenChoice::Automatic;
}

ScreenChoice ScreenChoiceFromEnvironment() {
  const char* value = std::getenv(ScreenVariable);
  return value == nullptr ? ScreenChoice::Automatic : ParseScreenChoice(value);
}
