#pragma once
// chunkmovie import INPUT... -o OUTPUT.cmv: pictures and videos into a chunk movie.

#include "chunkmovie/command_streams.h"
#include "lib/command_line.h"

int RunImport(const Arguments& arguments, CommandStreams& streams);
