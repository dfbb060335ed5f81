#pragma once
// The PCX writer: a rectangle of the display module's TargetBuffer saved as a
// 256-colour PCX picture with the palette the display holds at that moment.
//
//   offset 0     128 bytes   header (below)
//   offset 128               one run-length coded block per line, top line first
//   then           1 byte    12, the palette marker
//   then         768 bytes   256 entries of red, green, blue: the display's
//                            6-bit values times four, kept to 8 bits
//
// Header: 10, version 5, encoding 1, 8 bits per pixel; Xmin = Ymin = 0,
// Xmax = width - 1, Ymax = height - 1 (16 bits, low byte first); the two
// resolution fields hold width and height; 48 bytes of PcxHeaderColours; a
// reserved 0; 1 colour plane; bytes per line = width (odd widths too);
// palette type 0; 58 bytes of 0. Where the rectangle lay in the surface does
// not reach the file.
//
// A line is coded alone: a count byte 0xC0 + n (n = 1 to 63) followed by a
// value stands for n copies of it; any other byte stands for itself, and a
// single byte of 192 or more goes out as 0xC1 and the byte. A count is only
// taken while the byte after the run's last counted byte is the same, and the
// last byte of a line never joins a count: a run of n equal bytes gives a
// count token of n - 1 and then the last byte alone.

#include <array>
#include <cstdint>
#include <string>

// The 16-colour table of the header, written unchanged into every picture.
struct HeaderColour {
  std::uint8_t Red, Green, Blue;
};
extern const std::array<HeaderColour, 16> PcxHeaderColours;

inline constexpr std::size_t PcxHeaderBytes = 128;
inline constexpr std::uint8_t PcxPaletteMarker = 12;

// Saves the width x height rectangle at (x, y) of the TargetBuffer. The
// caller keeps it inside the surface (width 0 gives empty lines). Returns 0,
// or 32 when the file cannot be created (no file is left then). A failed
// write ends the program through the exit report (101 for a full disk),
// with the file kept as far as it was written.
std::uint8_t SavePcx(const std::string& fileName, int x, int y, int width, int height);
