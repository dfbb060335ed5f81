/*
 * Gathers the screen choice and the terminal mode into one value.
 */
#include "platform/screen_settings.h"

ScreenSettings ScreenSettingsFromEnvironment() {
  const ScreenChoice screen = ScreenChoiceFromEnvironment();
  return {screen, TerminalModeFromEnvironment()};
}
