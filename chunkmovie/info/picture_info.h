#pragma once
// info for a PCX picture: its size and header, whether frameforge takes it
// and, when not, why and with which exit code; and its pixel values as
// levels, with a warning when most are above 15 (frameforge makes them 0).

#include <string>

#include "chunkmovie/command_line/command_streams.h"

// Writes the report to standard output; throws CommandFailure when frameforge would refuse it.
void ReportPicture(const std::string& name, CommandStreams& streams, bool quiet);
