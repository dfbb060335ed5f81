#include "viewer/keyboard.h"

#include "lib/program_platform.h"

bool KeyAvailable() { return CurrentPlatform().KeyAvailable(); }

void FlushKeyboard() { CurrentPlatform().FlushKeyboard(); }
