/*
 * Builds the opening bytes of a GIF, from its signature to the optional loop block, and converts
 * screen times in retraces to the hundredths of a second a GIF counts in.
 */
#include "chunkmovie/export/gif_file.h"

#include <cstring>

#include "chunkmovie/export/gif_frame.h"

namespace {

// One retrace is 1000/70086 = 500/35043 of a second: 50000/35043 hundredths.
constexpr std::uint64_t HundredthsPerRetraceNumerator = 50000;
constexpr std::uint64_t HundredthsPerRetraceDenominator = 35043;
constexpr std::uint8_t SquarePixels = 49;  // (49 + 15) / 64 = 1

}  // namespace

std::vector<std::uint8_t> GifFileStart(PictureSize size, bool loopForever) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(64);
  bytes.insert(bytes.end(), {'G', 'I', 'F', '8', '9', 'a'});
  const auto width = static_cast<unsigned>(size.Width), height = static_cast<unsigned>(size.Height);
  // Sizes go low byte first: a width of 960 is 0xC0, 0x03. Two bytes hold at most 65535.
  const std::uint8_t screen[] = {static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                 static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
                                 // a global table of 2^(1+1) entries, of 8-bit colours
                                 0x80 | 0x70 | 0x01, 0, SquarePixels};
  bytes.insert(bytes.end(), std::begin(screen), std::end(screen));
  for (const std::uint8_t grey : GifFileGreys) bytes.insert(bytes.end(), {grey, grey, grey});
  if (loopForever) {
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                 'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    bytes.insert(bytes.end(), std::begin(loop), std::end(loop));
  }
  return bytes;
}

std::uint64_t HundredthAtRetrace(std::uint64_t retrace) {
  // Adding half the denominator rounds to nearest: retraces 1, 2 and 3 (1.43, 2.85 and 4.28) give
  // 1, 3 and 4. Converting positions rather than lengths keeps rounding errors from adding up over
  // a long play.
  return (retrace * HundredthsPerRetraceNumerator + HundredthsPerRetraceDenominator / 2) /
         HundredthsPerRetraceDenominator;
}
