/*
 * Packs palette indices into scan lines, compresses them with zlib and appends a complete PNG to
 * the caller's string. The line buffer, the packed buffer and the compressor outlive the call and
 * are reused, so one object cannot serve two calls at once.
 */
#include "platform/palette_png.h"

#include <zlib.h>

#include <cstring>

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char type[5], const void* data, std::size_t size) {
  AppendBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out.append(static_cast<const char*>(data), size);
  // The checksum covers the type and the data but not the length, hence size + 4. The pointer is
  // taken after the appends, since growing the string may move its bytes.
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(size + 4))));
}

int BitDepthFor(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

}  // namespace

struct PalettePng::Compressor {
  // Level 1 is zlib's fastest, trading size for speed.
  Compressor() { deflateInit(&stream, 1); }
  ~Compressor() { deflateEnd(&stream); }
  z_stream stream{};
};

PalettePng::PalettePng() = default;
// Defined here, where Compressor is a complete type, as the unique_ptr needs to delete it.
PalettePng::~PalettePng() = default;

void PalettePng::Append(std::string& out, int width, int height, const std::vector<std::uint32_t>& colours,
                        const std::vector<std::uint8_t>& indices) {
  const int depth = BitDepthFor(colours.size());
  const std::size_t lineBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
  std::vector<std::uint8_t>& lines = lines_;
  // One filter byte precedes each line. The zeros matter: pixels are ORed in, a repeated line
  // stays all zero, and filter byte 0 means unfiltered.
  lines.assign((lineBytes + 1) * static_cast<std::size_t>(height), 0);
  const int perByte = 8 / depth;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    std::uint8_t* line = &lines[static_cast<std::size_t>(y) * (lineBytes + 1)];
    if (y > 0 && std::memcmp(row, row - width, static_cast<std::size_t>(width)) == 0) {
      line[0] = 2;  // Up: the same as the line above, all zero
      continue;
    }
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel takes the highest bits. At depth 2, pixel 5 is the second of its byte:
      // the shift is 8 - 2 * 2 = 4, and it lands in line[2], after the filter byte and pixels 0 to
      // 3.
      const int shift = 8 - depth * (x % perByte + 1);
      line[1 + x / perByte] |= static_cast<std::uint8_t>(row[x] << shift);
    }
  }

  out.append("\x89PNG\r\n\x1a\n", 8);
  chunk_.clear();
  AppendBigEndian(chunk_, static_cast<std::uint32_t>(width));
  AppendBigEndian(chunk_, static_cast<std::uint32_t>(height));
  chunk_ += static_cast<char>(depth);
  chunk_ += '\3';              // palette colours
  chunk_.append("\0\0\0", 3);  // deflate, adaptive filters, no interlace
  AppendChunk(out, "IHDR", chunk_.data(), chunk_.size());
  chunk_.clear();
  for (std::uint32_t rgb : colours) {
    chunk_ += static_cast<char>(rgb >> 16);
    chunk_ += static_cast<char>((rgb >> 8) & 0xFF);
    chunk_ += static_cast<char>(rgb & 0xFF);
  }
  AppendChunk(out, "PLTE", chunk_.data(), chunk_.size());
  if (compressor_ == nullptr) compressor_ = std::make_unique<Compressor>();
  z_stream& stream = compressor_->stream;
  // Starts a new stream while keeping the memory zlib has already allocated.
  deflateReset(&stream);
  // With room for the bound, a single deflate call with Z_FINISH can take the whole input.
  const uLong bound = deflateBound(&stream, static_cast<uLong>(lines.size()));
  if (packed_.size() < bound) packed_.resize(bound);
  stream.next_in = lines.data();
  stream.avail_in = static_cast<uInt>(lines.size());
  stream.next_out = packed_.data();
  stream.avail_out = static_cast<uInt>(packed_.size());
  deflate(&stream, Z_FINISH);
  // The buffer only grows and may be larger than this picture needs, so the length comes from the
  // stream.
  AppendChunk(out, "IDAT", packed_.data(), stream.total_out);
  AppendChunk(out, "IEND", nullptr, 0);
}
