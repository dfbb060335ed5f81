#pragma once
// chunkmovie info FILE...: what a movie, a picture or a packed movie holds,
// and whether the other tools will take it. Exit 0 only when every file is sound.

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/subcommand_line.h"

extern const HelpScreen InfoHelp;
int RunInfo(const SubcommandLine& line, CommandStreams& streams);
