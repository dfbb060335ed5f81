#pragma once
// The platform of a real run: standard output for the console, the break
// signals, and the screen backend chosen for this machine.

#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "platform/screen_settings.h"

// What a run ended by a break prints: "^C", then the exit report's text for
// a break. A second break writes it itself when the program has not yet
// taken the first.
inline constexpr std::string_view BreakReportText = "^C\n\nError: \n\n";

// Installs the break handlers, ignores the file-size and broken-pipe signals
// (the writes fail instead) and prepares the backend the settings name
// (CHUNKMOVIE_SCREEN and CHUNKMOVIE_TERMINAL, or the automatic choice). The platform lives for the
// whole program; restoring the screen is the exit report's job.
std::unique_ptr<Platform> MakeHostPlatform();
std::unique_ptr<Platform> MakeHostPlatform(const ScreenSettings& settings);
