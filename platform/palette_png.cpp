#include "platform/palette_png.h"

#include <zlib.h>

#include <cstring>

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char type[5], const std::string& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(data.size() + 4))));
}

int BitDepthFor(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

}  // namespace

void PalettePng::Append(std::string& out, int width, int height, const std::vector<std::uint32_t>& colours,
                        const std::vector<std::uint8_t>& indices) {
  const int depth = BitDepthFor(colours.size());
  const std::size_t lineBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
  std::vector<std::uint8_t> lines((lineBytes + 1) * static_cast<std::size_t>(height), 0);
  const int perByte = 8 / depth;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    std::uint8_t* line = &lines[static_cast<std::size_t>(y) * (lineBytes + 1)];
    if (y > 0 && std::memcmp(row, row - width, static_cast<std::size_t>(width)) == 0) {
      line[0] = 2;  // Up: the same as the line above, all zero
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const int shift = 8 - depth * (x % perByte + 1);
      line[1 + x / perByte] |= static_cast<std::uint8_t>(row[x] << shift);
    }
  }

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += static_cast<char>(depth);
  header += '\3';              // palette colours
  header.append("\0\0\0", 3);  // deflate, adaptive filters, no interlace
  std::string palette;
  for (std::uint32_t rgb : colours) {
    palette += static_cast<char>(rgb >> 16);
    palette += static_cast<char>((rgb >> 8) & 0xFF);
    palette += static_cast<char>(rgb & 0xFF);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(lines.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, lines.data(), static_cast<uLong>(lines.size()), 1);
  packed.resize(packedSize);

  out.append("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "PLTE", palette);
  AppendChunk(out, "IDAT", packed);
  AppendChunk(out, "IEND", "");
}
