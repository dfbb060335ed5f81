#pragma once
// The creator: a data file of PCX picture names into a CMV movie, one frame
// per picture, cut from each picture's top-left corner.

#include "lib/command_line.h"
#include "platform/platform.h"

int RunFrameForge(const Arguments& arguments, Platform& platform);
