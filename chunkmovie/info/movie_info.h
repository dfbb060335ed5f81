#pragma once
// info for a chunk movie (CMV): its size, frames, bytes, whether the file
// holds all the frames its header promises, the levels used and the time one
// pass takes at the viewer's default pace.

#include <string>

#include "chunkmovie/command_line/command_streams.h"

// Writes the report to standard output; throws CommandFailure when the movie is not sound.
void ReportMovie(const std::string& name, CommandStreams& streams);
