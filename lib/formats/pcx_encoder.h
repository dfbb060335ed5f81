#pragma once
// The PCX encoder: a picture in memory (lib/formats/pcx_format.h) turned into the
// bytes of its file, with nothing read from or written to anything else.
//
// The header is the one the format describes for a width x height picture
// at (0, 0); the palette goes out as given. A line is coded alone: a count
// byte 0xC0 + n (n = 1 to 63) followed by a value stands for n copies of it;
// any other byte stands for itself, and a single byte of 192 or more goes out
// as 0xC1 and the byte. A count is only taken while the byte after the run's
// last counted byte is the same, and the last byte of a line never joins a
// count: a run of n equal bytes gives a count token of n - 1 and then the
// last byte alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/formats/pcx_format.h"

// The file of the width x height picture whose line y starts at
// pixels + y * stride. Width and height go into the header in 16 bits
// (width 0 gives empty lines, Xmax 65535).
std::vector<std::uint8_t> EncodePcx(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                    const PcxPalette& palette);
