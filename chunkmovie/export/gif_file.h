#pragma once
// The parts of an animated GIF around its frames, and its frames' delays.
//
// The file starts with "GIF89a", the logical screen (width, height, flags
// naming a global colour table of 4 entries, background 0, pixel aspect 49
// for square pixels) and the table (GifFileGreys). A file that plays again and
// again then holds the application extension "NETSCAPE2.0" with a loop count
// of 0 (for ever); one that plays once has none. The frames follow, and 3B ends
// the file.
//
// A GIF counts hundredths of a second: each frame starts at its exact time
// rounded to the nearest hundredth, so the rounding never adds up, and its
// delay is the time to the next frame's start. A delay holds at most 65535
// hundredths (GifLongestDelay); a picture shown longer takes more frames.

#include <cstdint>
#include <vector>

#include "chunkmovie/export/screen_geometry.h"

std::vector<std::uint8_t> GifFileStart(PictureSize size, bool loopForever);
inline constexpr std::uint8_t GifFileEnd = 0x3B;

// The hundredth of a second nearest to the start of retrace `retrace` of the 70.086 Hz screen (a half rounded up).
std::uint64_t HundredthAtRetrace(std::uint64_t retrace);

inline constexpr std::uint64_t GifLongestDelay = 0xFFFF;
