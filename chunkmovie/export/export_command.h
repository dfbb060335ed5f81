#pragma once
// chunkmovie export MOVIE.cmv -o OUTPUT: the screens chunkplay shows, with
// its options and its timing, as an animated GIF or PNG, or an MP4 or WebM
// video, chosen by the output's extension.

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/subcommand_line.h"

extern const HelpScreen ExportHelp;
int RunExport(const SubcommandLine& line, CommandStreams& streams);
