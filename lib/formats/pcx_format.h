#pragma once
// PCX pictures as this system reads and writes them: the 256-colour form of
// version 5, one byte per pixel in one colour plane, run-length coded lines
// and the palette at the end of the file. Numbers of two bytes are
// little-endian.
//
//   offset 0               128 bytes  header
//   offset 128                        the lines, top line first
//   file size - 769          1 byte   12, the palette marker
//   file size - 768        768 bytes  256 entries of red, green, blue, 8 bits each
//
// The header, field by field (R: tested by the reader, W: value written):
//
//    0  1  manufacturer           R must be 10      W 10
//    1  1  version                R must be 5       W 5
//    2  1  encoding               R any             W 1, run-length coding
//    3  1  bits per pixel         R must be 8       W 8
//    4  2  Xmin   6  2  Ymin      R read            W 0, 0
//    8  2  Xmax  10  2  Ymax      R read            W width - 1, height - 1
//   12  2  horizontal resolution  R ignored         W width
//   14  2  vertical resolution    R ignored         W height
//   16 48  16-colour table        R ignored         W PcxHeaderColours
//   64  1  reserved               R ignored         W 0
//   65  1  colour planes          R must be 1       W 1
//   66  2  bytes per line         R read            W width (odd widths too)
//   68  2  palette type           R ignored         W 0
//   70 58  filler                 R ignored         W 0
//
// The picture is Xmax - Xmin + 1 pixels wide and Ymax - Ymin + 1 lines high
// (16-bit arithmetic); every line holds bytes-per-line bytes, a filler byte
// of an odd width included.
//
// A line is a sequence of tokens. A byte whose two top bits are set (192 to
// 255, PcxRunFlags) is a count in its low six bits (PcxRunCountMask) for the
// byte after it; any other byte is one pixel. A pixel of 192 or more is
// therefore written as a run of one. The reader lets a run go on into the
// next line; the writer codes every line alone.
//
// The marker and the palette are found from the end of the file, wherever
// the lines stopped.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t PcxHeaderBytes = 128;

// Header offsets.
inline constexpr std::size_t PcxManufacturerAt = 0;
inline constexpr std::size_t PcxVersionAt = 1;
inline constexpr std::size_t PcxEncodingAt = 2;
inline constexpr std::size_t PcxBitsPerPixelAt = 3;
inline constexpr std::size_t PcxXminAt = 4;
inline constexpr std::size_t PcxYminAt = 6;
inline constexpr std::size_t PcxXmaxAt = 8;
inline constexpr std::size_t PcxYmaxAt = 10;
inline constexpr std::size_t PcxHorizontalResolutionAt = 12;
inline constexpr std::size_t PcxVerticalResolutionAt = 14;
inline constexpr std::size_t PcxHeaderColoursAt = 16;
inline constexpr std::size_t PcxReservedAt = 64;
inline constexpr std::size_t PcxPlanesAt = 65;
inline constexpr std::size_t PcxBytesPerLineAt = 66;
inline constexpr std::size_t PcxPaletteTypeAt = 68;
inline constexpr std::size_t PcxFillerAt = 70;

// Header values of the one kind of picture.
inline constexpr std::uint8_t PcxManufacturer = 10;
inline constexpr std::uint8_t PcxVersion = 5;
inline constexpr std::uint8_t PcxRunLengthEncoding = 1;
inline constexpr std::uint8_t PcxBitsPerPixel = 8;
inline constexpr std::uint8_t PcxPlanes = 1;

// Run-length tokens.
inline constexpr std::uint8_t PcxRunFlags = 0xC0;
inline constexpr std::uint8_t PcxRunCountMask = 0x3F;
inline constexpr int PcxMaxRun = 63;

// The trailer.
inline constexpr std::uint8_t PcxPaletteMarker = 12;
inline constexpr std::size_t PcxPaletteBytes = 768;
inline constexpr std::size_t PcxTrailerBytes = 1 + PcxPaletteBytes;

// The palette as the file holds it: entry i at bytes 3i..3i+2, 8 bits a component.
using PcxPalette = std::array<std::uint8_t, PcxPaletteBytes>;

// The 16-colour table of the header, written unchanged into every picture.
struct HeaderColour {
  std::uint8_t Red, Green, Blue;
};
inline constexpr std::array<HeaderColour, 16> PcxHeaderColours = {{
    {0, 0, 0},
    {216, 152, 56},
    {120, 116, 4},
    {112, 108, 4},
    {236, 172, 76},
    {248, 196, 128},
    {64, 36, 36},
    {36, 40, 20},
    {248, 188, 104},
    {212, 144, 156},
    {60, 36, 36},
    {116, 112, 8},
    {120, 116, 8},
    {124, 120, 8},
    {52, 48, 4},
    {240, 196, 136},
}};

// A two-byte header field.
inline std::uint16_t PcxWordAt(const std::uint8_t* header, std::size_t offset) {
  return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}
inline void PutPcxWord(std::uint8_t* header, std::size_t offset, unsigned value) {
  header[offset] = static_cast<std::uint8_t>(value & 0xFF);
  header[offset + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}
