#pragma once
// The PCX writer: a rectangle of the display module's TargetBuffer saved as a
// 256-colour PCX picture (lib/formats/pcx_encoder.h) with the palette the display
// holds at that moment, each 6-bit component times four. Where the rectangle
// lay in the surface does not reach the file.

#include <cstdint>
#include <string>

// Saves the width x height rectangle at (x, y) of the TargetBuffer. The
// caller keeps it inside the surface (width 0 gives empty lines). Returns 0,
// or 32 when the file cannot be created (no file is left then). A failed
// write ends the program through the exit report (101 for a full disk),
// with the file kept as far as it was written.
std::uint8_t SavePcx(const std::string& fileName, int x, int y, int width, int height);
