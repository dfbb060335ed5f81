// chunkmovie.h on arbitrary bytes, as a player of another program calls it.
// The first byte is the frame width, the second the height (any of 0..255,
// so sizes without a PMV form too), the third chooses how the last frame is
// drawn; the rest are records. Every buffer is exactly as long as the call is
// told, so the sanitizers see any read or write past it. The frames decoded
// must be the tests' own decoder's, a cut record must leave the frame as it
// was, and the screen must be the pattern tables' pixel by pixel.
#include <chunkmovie.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/oracle.h"
#include "tests/pmv_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void CheckScreen(const Bytes& frame, int width, int height, int type, int fastRow) {
  Bytes screen(CM_SCREEN_BYTES, 7);
  cm_render(frame.data(), width, height, type, fastRow, screen.data());
  const std::uint8_t* patterns = cm_patterns(type);
  for (int y = 0; y < CM_SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < CM_SCREEN_WIDTH; ++x) {
      const bool drawn =
          patterns != nullptr && x / 4 < width && y / 4 < height && (fastRow < 0 || y % 4 == fastRow % 4);
      std::uint8_t expected = 7;
      if (drawn) {
        const int level = frame[static_cast<std::size_t>(y / 4 * width + x / 4)] & 0x0F;
        expected = patterns[16 * level + 4 * (y % 4) + x % 4];
      }
      Require(screen[static_cast<std::size_t>(y * CM_SCREEN_WIDTH + x)] == expected, "a pixel differs");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int width = data[0], height = data[1];
  const std::size_t chunks = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const Bytes bytes(data + 3, data + size);
  Bytes frame(chunks, 0);
  std::size_t at = 0, whole = 0;
  long used = 0;
  for (;;) {
    const Bytes before = frame;
    used = cm_pmv_decode(bytes.data() + at, bytes.size() - at, frame.data(), width, height);
    if (used <= 0) {
      Require(frame == before, "a record that was not used changed the frame");
      break;
    }
    at += static_cast<std::size_t>(used);
    ++whole;
  }
  const int type = data[2] % 3 == 2 ? 3 : 1 + data[2] % 3;  // now and then a type of no table
  CheckScreen(frame, width, height, type, data[2] / 3 % 6 - 1);
  if (chunks < 8) {
    Require(used == CM_E_SIZE, "a frame size without a whole group was decoded");
    return 0;
  }
  Require(used == 0, "a frame size with a PMV form was refused");
  try {
    const Bytes read(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    if (whole > 0) {
      Require(DecodePmv(read, chunks, whole, UnusedHalfByte::Ignored).back() == frame, "a frame differs");
    }
    // What stopped the reading is not a whole record.
    const Bytes rest(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    bool cut = false;
    try {
      DecodePmv(rest, chunks, 1, UnusedHalfByte::Ignored);
    } catch (const std::runtime_error& error) {
      cut = std::string(error.what()).find("cut off") != std::string::npos;
    }
    Require(cut || rest.empty(), "a whole record was left unread");
  } catch (const std::runtime_error& error) {
    OracleFailed(error.what());
  }
  return 0;
}
