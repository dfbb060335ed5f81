#include "lib/formats/pcx_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using PcxHeader = std::array<std::uint8_t, PcxHeaderBytes>;

// Every header but for its size fields, made once.
PcxHeader MakeHeaderTemplate() {
  PcxHeader header{};  // the filler stays 0
  header[PcxManufacturerAt] = PcxManufacturer;
  header[PcxVersionAt] = PcxVersion;
  header[PcxEncodingAt] = PcxRunLengthEncoding;
  header[PcxBitsPerPixelAt] = PcxBitsPerPixel;
  std::uint8_t* colour = header.data() + PcxHeaderColoursAt;
  for (const HeaderColour& entry : PcxHeaderColours) {
    *colour++ = entry.Red;
    *colour++ = entry.Green;
    *colour++ = entry.Blue;
  }
  header[PcxReservedAt] = 0;
  header[PcxPlanesAt] = PcxPlanes;
  PutPcxWord(header.data(), PcxPaletteTypeAt, 0);
  return header;
}

std::uint8_t* PutHeader(std::uint8_t* out, int width, int height) {
  static const PcxHeader Template = MakeHeaderTemplate();
  std::memcpy(out, Template.data(), Template.size());
  PutPcxWord(out, PcxXminAt, 0);
  PutPcxWord(out, PcxYminAt, 0);
  PutPcxWord(out, PcxXmaxAt, static_cast<unsigned>(width - 1));
  PutPcxWord(out, PcxYmaxAt, static_cast<unsigned>(height - 1));
  PutPcxWord(out, PcxHorizontalResolutionAt, static_cast<unsigned>(width));
  PutPcxWord(out, PcxVerticalResolutionAt, static_cast<unsigned>(height));
  PutPcxWord(out, PcxBytesPerLineAt, static_cast<unsigned>(width));
  return out + PcxHeaderBytes;
}

// The most bytes a line can take: a count before every pixel.
std::size_t LineRoom(int width) { return 2 * static_cast<std::size_t>(width > 0 ? width : 0); }

#if defined(__SSE2__)
// Copies the literals at the start of bytes[0..available): pixels below 192
// whose right neighbour differs, sixteen at a time while the neighbour of the
// sixteenth is still in the line. Returns how many it copied; the pixel there
// starts a run or needs a count, or is too near the end of the line.
int CopyLiterals(std::uint8_t* out, const std::uint8_t* bytes, int available) {
  const __m128i runFlags = _mm_set1_epi8(static_cast<char>(PcxRunFlags));
  int done = 0;
  while (done + 16 < available) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done + 1));
    const __m128i counted = _mm_cmpeq_epi8(_mm_and_si128(here, runFlags), runFlags);
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, next), counted)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), here);  // inside the line's room, whatever follows
    if (stops != 0) return done + __builtin_ctz(stops);
    done += 16;
  }
  return done;
}
#else
int CopyLiterals(std::uint8_t*, const std::uint8_t*, int) { return 0; }
#endif

// One line coded at out; returns the end of its bytes.
std::uint8_t* PutLine(std::uint8_t* out, const std::uint8_t* bytes, int width) {
  int pos = 0;
  while (pos < width) {
    const int literals = CopyLiterals(out, bytes + pos, width - pos);
    out += literals;
    pos += literals;
    if (pos == width) break;
    int run = 0;
    while (run < PcxMaxRun && pos + run + 1 < width && bytes[pos + run] == bytes[pos + run + 1]) ++run;
    if (run > 0) {
      *out++ = static_cast<std::uint8_t>(PcxRunFlags + run);
      *out++ = bytes[pos];
      pos += run;  // the run's last byte starts the next token
    } else {
      if (bytes[pos] >= PcxRunFlags) *out++ = PcxRunFlags + 1;
      *out++ = bytes[pos];
      ++pos;
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                    const PcxPalette& palette) {
  const std::size_t lines = static_cast<std::size_t>(height > 0 ? height : 0);
  // Room for the largest coding, cut to the bytes used: one block, which the
  // allocator hands out again for the next picture.
  std::vector<std::uint8_t> file(PcxHeaderBytes + lines * LineRoom(width) + PcxTrailerBytes);
  std::uint8_t* out = PutHeader(file.data(), width, height);
  for (std::size_t line = 0; line < lines; ++line) out = PutLine(out, pixels + line * stride, width);
  *out++ = PcxPaletteMarker;
  out = std::copy(palette.begin(), palette.end(), out);
  file.resize(static_cast<std::size_t>(out - file.data()));
  return file;
}
