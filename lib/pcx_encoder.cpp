/*
 * Builds a whole PCX file in memory: a header, run-length coded lines, then the palette marker and
 * palette. Each line is coded on its own, so no run crosses a line end.
 */
#include "lib/pcx_encoder.h"

namespace {

void PutHeader(std::vector<std::uint8_t>& file, int width, int height) {
  std::uint8_t* header = file.data();
  header[PcxManufacturerAt] = PcxManufacturer;
  header[PcxVersionAt] = PcxVersion;
  header[PcxEncodingAt] = PcxRunLengthEncoding;
  header[PcxBitsPerPixelAt] = PcxBitsPerPixel;
  PutPcxWord(header, PcxXminAt, 0);
  PutPcxWord(header, PcxYminAt, 0);
  PutPcxWord(header, PcxXmaxAt, static_cast<unsigned>(width - 1));
  PutPcxWord(header, PcxYmaxAt, static_cast<unsigned>(height - 1));
  PutPcxWord(header, PcxHorizontalResolutionAt, static_cast<unsigned>(width));
  PutPcxWord(header, PcxVerticalResolutionAt, static_cast<unsigned>(height));
  std::uint8_t* colour = header + PcxHeaderColoursAt;
  for (const HeaderColour& entry : PcxHeaderColours) {
    *colour++ = entry.Red;
    *colour++ = entry.Green;
    *colour++ = entry.Blue;
  }
  header[PcxReservedAt] = 0;
  header[PcxPlanesAt] = PcxPlanes;
  PutPcxWord(header, PcxBytesPerLineAt, static_cast<unsigned>(width));
  PutPcxWord(header, PcxPaletteTypeAt, 0);
  // The filler stays 0.
}

void PutLine(std::vector<std::uint8_t>& file, const std::uint8_t* bytes, int width) {
  int pos = 0;
  while (pos < width) {
    // Counts the repeats after the first byte, so it ends one short of the equal stretch: five
    // equal bytes followed by another value give a run of 4, then the fifth byte on its own.
    int run = 0;
    while (run < PcxMaxRun && pos + run + 1 < width && bytes[pos + run] == bytes[pos + run + 1]) ++run;
    if (run > 0) {
      file.push_back(static_cast<std::uint8_t>(PcxRunFlags + run));
      file.push_back(bytes[pos]);
      pos += run;  // the run's last byte starts the next token
    } else {
      // A lone byte this high would be read as a count byte, so it goes out as a run of 1.
      if (bytes[pos] >= PcxRunFlags) file.push_back(PcxRunFlags + 1);
      file.push_back(bytes[pos]);
      ++pos;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                    const PcxPalette& palette) {
  std::vector<std::uint8_t> file(PcxHeaderBytes, 0);
  // Only a starting capacity: two equal low bytes take three bytes in the file, so the vector may
  // still grow.
  file.reserve(PcxHeaderBytes + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + PcxTrailerBytes);
  PutHeader(file, width, height);
  for (int line = 0; line < height; ++line) PutLine(file, pixels + static_cast<std::size_t>(line) * stride, width);
  file.push_back(PcxPaletteMarker);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}
