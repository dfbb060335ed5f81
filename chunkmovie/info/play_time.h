#pragma once
// How long a movie plays and whether the player takes it, in the words every
// subcommand uses, by the play rule of lib/look/played_frame.h.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/look/played_frame.h"

// "11.5 s a pass at /D1 /B10": a pass's seconds and the delays they assume.
std::string PassTimeText(const PlayTiming& timing, std::uint64_t frames);

// A movie of more frames than chunkplay holds: the warning that says so.
std::optional<std::string> UnplayableWarning(std::uint64_t frames);
