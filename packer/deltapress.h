#pragma once
// The packer: a CMV movie into one PMV file or several numbered ones.

#include "lib/command_line.h"
#include "platform/platform.h"

int RunDeltaPress(const Arguments& arguments, Platform& platform);
