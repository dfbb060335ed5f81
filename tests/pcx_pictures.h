#pragma once
// Handmade 256-colour PCX files for tests: a header, pixel data coded by the
// test (or plainly, run-length coded by PlainPcxData) and the palette trailer.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lib/formats/pcx_format.h"
#include "tests/test_files.h"

struct PcxPicture {
  std::uint8_t Manufacturer = PcxManufacturer;
  std::uint8_t Version = PcxVersion;
  std::uint8_t Encoding = PcxRunLengthEncoding;
  std::uint8_t BitsPerPixel = PcxBitsPerPixel;
  std::uint8_t Planes = PcxPlanes;
  std::uint16_t Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
  std::uint16_t BytesPerLine = 0;
  Bytes Data;  // the coded pixel data, written right after the header
  std::uint8_t Marker = PcxPaletteMarker;
  Bytes Palette = Bytes(PcxPaletteBytes, 0);
};

inline Bytes PcxFileBytes(const PcxPicture& picture) {
  // Sized once and filled in place: g++ 12 warns wrongly about inserting into a fresh vector.
  Bytes bytes(PcxHeaderBytes + picture.Data.size() + 1 + picture.Palette.size(), 0);
  bytes[PcxManufacturerAt] = picture.Manufacturer;
  bytes[PcxVersionAt] = picture.Version;
  bytes[PcxEncodingAt] = picture.Encoding;
  bytes[PcxBitsPerPixelAt] = picture.BitsPerPixel;
  PutPcxWord(bytes.data(), PcxXminAt, picture.Xmin);
  PutPcxWord(bytes.data(), PcxYminAt, picture.Ymin);
  PutPcxWord(bytes.data(), PcxXmaxAt, picture.Xmax);
  PutPcxWord(bytes.data(), PcxYmaxAt, picture.Ymax);
  bytes[PcxPlanesAt] = picture.Planes;
  PutPcxWord(bytes.data(), PcxBytesPerLineAt, picture.BytesPerLine);
  auto end = std::copy(picture.Data.begin(), picture.Data.end(), bytes.begin() + PcxHeaderBytes);
  *end++ = picture.Marker;
  std::copy(picture.Palette.begin(), picture.Palette.end(), end);
  return bytes;
}

// Pixels (width x height, row after row) coded line by line: repeats as runs
// of up to 63, single bytes of 192 and more as runs of one.
inline Bytes PlainPcxData(const Bytes& pixels, int width, int height) {
  Bytes data;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = pixels.data() + y * width;
    for (int x = 0; x < width;) {
      int count = 1;
      while (x + count < width && count < PcxMaxRun && line[x + count] == line[x]) ++count;
      if (count > 1 || line[x] >= PcxRunFlags) data.push_back(static_cast<std::uint8_t>(PcxRunFlags + count));
      data.push_back(line[x]);
      x += count;
    }
  }
  return data;
}

// A whole picture of width x height pixels at (0, 0), with no filler bytes.
inline PcxPicture PlainPcx(const Bytes& pixels, int width, int height) {
  PcxPicture picture;
  picture.Xmax = static_cast<std::uint16_t>(width - 1);
  picture.Ymax = static_cast<std::uint16_t>(height - 1);
  picture.BytesPerLine = static_cast<std::uint16_t>(width);
  picture.Data = PlainPcxData(pixels, width, height);
  return picture;
}

// width x height pixels of one value.
inline Bytes FilledPixels(int width, int height, std::uint8_t value) {
  return Bytes(static_cast<std::size_t>(width * height), value);
}
