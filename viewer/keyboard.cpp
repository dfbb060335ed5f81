#include "viewer/keyboard.h"

#include "lib/console.h"
#include "lib/program_platform.h"

// A break waiting is taken here too, so Ctrl-C ends a pass that waits no retrace.
bool KeyAvailable() {
  PollBreak();
  return CurrentPlatform().KeyAvailable();
}

void FlushKeyboard() { CurrentPlatform().FlushKeyboard(); }
