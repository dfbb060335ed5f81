#pragma once
// chunkmovie import INPUT... -o OUTPUT.cmv: pictures and videos into a chunk movie.

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/subcommand_line.h"

extern const HelpScreen ImportHelp;
int RunImport(const SubcommandLine& line, CommandStreams& streams);
