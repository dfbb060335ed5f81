#pragma once
// The platform of a real run: standard output for the console, the break
// signals, and the screen backend chosen for this machine.

#include <memory>

#include "platform/platform.h"

// Installs the break handlers and chooses the backend. The platform lives
// for the whole program; restoring the screen is the exit report's job.
std::unique_ptr<Platform> MakeHostPlatform();
