#pragma once
// chunkmovie: pictures and videos into chunk movies and back, and what a file
// holds. A command line of subcommands (chunkmovie import|info ...), each with
// its own --help; errors on standard error as "chunkmovie: FILE: cause".

#include "chunkmovie/command_line/command_streams.h"
#include "lib/command_line.h"

// Runs one command line (without the program name); returns the exit code.
int RunChunkmovie(const Arguments& arguments, CommandStreams& streams);

// For the process: a write past the file-size limit or into a closed pipe
// fails and is reported (the output's temporary file removed) instead of a
// signal ending the process halfway through a file.
void TakeFailedWritesAsErrors();
