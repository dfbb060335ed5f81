#pragma once
// The grey palette of the pictures the tools write from movies: entry 0
// black, entries 1 to 15 an even grey ramp (4L - 1 of the DAC's 63), entry
// 255 white (the ink of captions), every other entry black. A picture's
// pixel values are then its levels, and it looks like the movie.

#include "lib/display.h"
#include "lib/formats/pcx_format.h"

// The palette in the DAC's 6-bit values.
void FillLevelPalette(Palette& palette);

// The same palette as a PCX file holds it: each 6-bit value times four.
PcxPalette LevelPcxPalette();
