#pragma once
// The unpacker: every frame of a CMV movie as a numbered PCX picture with a
// grey palette, each frame shown with its caption while it is saved.

#include "lib/command_line.h"
#include "platform/platform.h"

int RunFrameSplit(const Arguments& arguments, Platform& platform);
