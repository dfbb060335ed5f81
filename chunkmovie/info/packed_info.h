#pragma once
// info for a packed movie (PMV), whose frame size only the user knows
// (--size WxH): how many records it holds, whether it ends on a record
// boundary, and which chunks of a frame it cannot keep.

#include <string>

#include "chunkmovie/command_line/command_streams.h"
#include "lib/formats/chunk_movie.h"

// Writes the report to standard output; throws CommandFailure when the file is cut inside a record.
void ReportPacked(const std::string& name, FrameSize size, CommandStreams& streams);
