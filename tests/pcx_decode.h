#pragma once
// Reads back a 256-colour PCX picture as the tests need it: header fields,
// the decoded lines and the palette block. Decoding follows the common rule
// (a byte of 0xC0 and up carries a count in its low six bits for the next byte).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

struct DecodedPcx {
  unsigned Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0, BytesPerLine = 0;
  std::vector<std::vector<std::uint8_t>> Lines;
  std::vector<std::uint8_t> Palette;  // 768 bytes after the marker
};

inline unsigned PcxWord(const std::vector<std::uint8_t>& file, std::size_t offset) {
  return file.at(offset) | file.at(offset + 1) << 8;
}

// Decodes lineCount lines of BytesPerLine bytes each.
inline DecodedPcx DecodePcx(const std::vector<std::uint8_t>& file, unsigned lineCount) {
  DecodedPcx picture;
  picture.Xmin = PcxWord(file, 4);
  picture.Ymin = PcxWord(file, 6);
  picture.Xmax = PcxWord(file, 8);
  picture.Ymax = PcxWord(file, 10);
  picture.BytesPerLine = PcxWord(file, 66);
  std::size_t pos = 128;
  for (unsigned line = 0; line < lineCount; ++line) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < picture.BytesPerLine) {
      const std::uint8_t token = file.at(pos++);
      const unsigned count = token >= 0xC0 ? token & 0x3F : 1;
      const std::uint8_t value = token >= 0xC0 ? file.at(pos++) : token;
      bytes.insert(bytes.end(), count, value);
    }
    if (bytes.size() != picture.BytesPerLine) throw std::runtime_error("a run crosses the end of a line");
    picture.Lines.push_back(bytes);
  }
  if (file.at(pos) != 12 || file.size() != pos + 769) throw std::runtime_error("no palette block after the lines");
  picture.Palette.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 1), file.end());
  return picture;
}
