#pragma once
// Reads back a 256-colour PCX picture as the tests need it: header fields,
// the decoded lines and the palette block. Decoding follows the common rule
// (lib/formats/pcx_format.h), each line alone.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "lib/formats/pcx_format.h"

struct DecodedPcx {
  unsigned Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0, BytesPerLine = 0;
  std::vector<std::vector<std::uint8_t>> Lines;
  std::vector<std::uint8_t> Palette;  // the bytes after the marker
};

inline unsigned PcxWord(const std::vector<std::uint8_t>& file, std::size_t offset) {
  return file.at(offset) | file.at(offset + 1) << 8;
}

// Decodes lineCount lines of BytesPerLine bytes each.
inline DecodedPcx DecodePcx(const std::vector<std::uint8_t>& file, unsigned lineCount) {
  DecodedPcx picture;
  picture.Xmin = PcxWord(file, PcxXminAt);
  picture.Ymin = PcxWord(file, PcxYminAt);
  picture.Xmax = PcxWord(file, PcxXmaxAt);
  picture.Ymax = PcxWord(file, PcxYmaxAt);
  picture.BytesPerLine = PcxWord(file, PcxBytesPerLineAt);
  std::size_t pos = PcxHeaderBytes;
  for (unsigned line = 0; line < lineCount; ++line) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < picture.BytesPerLine) {
      const std::uint8_t token = file.at(pos++);
      const bool run = (token & PcxRunFlags) == PcxRunFlags;
      const unsigned count = run ? token & PcxRunCountMask : 1;
      const std::uint8_t value = run ? file.at(pos++) : token;
      bytes.insert(bytes.end(), count, value);
    }
    if (bytes.size() != picture.BytesPerLine) throw std::runtime_error("a run crosses the end of a line");
    picture.Lines.push_back(bytes);
  }
  if (file.at(pos) != PcxPaletteMarker || file.size() != pos + PcxTrailerBytes)
    throw std::runtime_error("no palette block after the lines");
  picture.Palette.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 1), file.end());
  return picture;
}
