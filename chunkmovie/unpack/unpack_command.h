#pragma once
// chunkmovie unpack PACKED.pmv... --size WxH -o MOVIE.cmv: packed movies back
// into a chunk movie. A PMV file holds no frame size, so it is given; a
// numbered series is read in order, each file going on from the last frame
// of the one before, as deltapress wrote them.

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/subcommand_line.h"

extern const HelpScreen UnpackHelp;
int RunUnpack(const SubcommandLine& line, CommandStreams& streams);
