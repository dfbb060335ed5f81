#pragma once
// The platform of a real run: standard output for the console, the break
// signals, and the screen backend chosen for this machine.

#include <memory>

#include "platform/platform.h"
#include "platform/screen_choice.h"

// Installs the break handlers and prepares the backend named by
// CHUNKMOVIE_SCREEN (or the automatic choice). The platform lives for the
// whole program; restoring the screen is the exit report's job.
std::unique_ptr<Platform> MakeHostPlatform();
std::unique_ptr<Platform> MakeHostPlatform(ScreenChoice choice);
