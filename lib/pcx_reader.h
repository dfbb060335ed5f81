#pragma once
// PCX pictures read: version 5, 8 bits per pixel, one colour plane.
//
//   offset 0      128 bytes  header, little-endian; the reader uses
//                              0  manufacturer, must be 10
//                              1  version, must be 5
//                              3  bits per pixel, must be 8
//                              4  Xmin, 6 Ymin, 8 Xmax, 10 Ymax (2 bytes each)
//                             65  colour planes, must be 1
//                             66  bytes per line (2 bytes)
//   offset 128               run-length coded lines, each bytes-per-line long:
//                              a byte below 192 is one pixel; a byte 192..255
//                              repeats the next byte (its low 6 bits) times,
//                              and such a run may go on into the next line
//   file size - 769  1 byte  12, the palette marker
//   file size - 768  768     256 entries of red, green, blue, 8 bits each
//
// The picture is Xmax - Xmin + 1 pixels wide and Ymax - Ymin + 1 lines high;
// line n is decoded into row n of a ScreenBuffer from column 0, filler bytes
// of odd widths included. Pictures of more than 320 bytes per line or more
// than 200 lines do not fit a ScreenBuffer and are refused with 33.
//
// Every operation returns 0 or the exit code under which the caller ends:
// 32 the file cannot be opened (ErrorDetail holds the name), 33 the header is
// not of this kind (or the file is shorter than a header), 34 the palette
// marker is not 12 (or the file is too short to hold it). Read failures after
// these tests end the program through the file layer (100 at an early end).

#include <cstdint>
#include <string>

#include "lib/display.h"

inline constexpr std::uint8_t PcxOk = 0;

// Opens the named picture and runs the header and palette tests; the module
// keeps the file open when it returns 0. GetPcxSize and LoadPcx call it.
std::uint8_t OpenPcx(const std::string& name);

// The picture's width and height; written only on success.
std::uint8_t GetPcxSize(const std::string& name, std::uint16_t& width, std::uint16_t& height);

// Decodes the picture into screen and its palette, each component shifted
// down to 6 bits, into palette. Bytes outside the picture are left as they were.
std::uint8_t LoadPcx(const std::string& name, ScreenBuffer& screen, Palette& palette);
