#pragma once
// Which screen backend a run uses. By default the first that works here: a
// window, else the terminal when standard input is one (drawn on standard
// output, or on the controlling terminal when standard output is piped),
// else none. The environment variable CHUNKMOVIE_SCREEN (window, terminal or
// none) picks one instead; screen_settings.h reads it beside the terminal's.

#include <optional>
#include <string_view>

enum class ScreenChoice { Automatic, Window, Terminal, None };

inline constexpr const char* ScreenVariable = "CHUNKMOVIE_SCREEN";

// Unknown names and an empty value leave the choice automatic.
ScreenChoice ParseScreenChoice(std::string_view name);
// The name ParseScreenChoice takes for the choice; "automatic" for Automatic.
std::string_view ScreenChoiceName(ScreenChoice choice);
ScreenChoice ScreenChoiceFromEnvironment();
