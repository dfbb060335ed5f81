#pragma once
// chunkmovie play INPUT...: videos, pictures and movies live in the chunk
// look, on the screen chunkplay uses, with keys that pause, seek and change
// the look; on the way out it prints the import command of that look.

#include "chunkmovie/command_line/command_streams.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/subcommand_line.h"
#include "lib/command_line.h"
#include "platform/platform.h"

extern const HelpScreen PlayHelp;
inline constexpr LineRules PlayLine{"no input given", "", "", nullptr, ""};

// On this machine's screen.
int RunPlay(const SubcommandLine& line, CommandStreams& streams);
// The whole subcommand on the given platform (a test's), whose keys and clock are its own.
int RunPlay(const Arguments& arguments, CommandStreams& streams, Platform& platform);
