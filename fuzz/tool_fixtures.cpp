/*
 * Builds the fixtures in memory and stores them through WriteScratchFixture, which keeps them when
 * a ScratchRun cleans up. The pixels follow from fixed formulas, so every process gets the same
 * files.
 */
#include "fuzz/tool_fixtures.h"

#include <string>

#include "fuzz/scratch_files.h"
#include "lib/formats/pcx_encoder.h"
#include "tests/test_files.h"

std::vector<std::uint8_t> FixturePixels(const PictureFixture& picture) {
  std::vector<std::uint8_t> pixels;
  const int seed = picture.Name[0];
  for (int y = 0; y < picture.Height; ++y) {
    // The name's letter shifts the levels 0 to 19, so pictures of equal size differ: the first
    // pixel of "a" (97) is 17, that of "b" (98) is 18.
    for (int x = 0; x < picture.Width; ++x) pixels.push_back(static_cast<std::uint8_t>((x + 3 * y + seed) % 20));
  }
  return pixels;
}

void WriteToolFixtures() {
  static bool written = false;
  if (written) return;
  written = true;
  for (const PictureFixture& picture : FixturePictures) {
    const std::vector<std::uint8_t> pixels = FixturePixels(picture);
    const std::vector<std::uint8_t> file =
        EncodePcx(pixels.data(), static_cast<std::size_t>(picture.Width), picture.Width, picture.Height, PcxPalette{});
    WriteScratchFixture(picture.Name, file.data(), file.size());
  }
  std::vector<Bytes> frames;
  for (int k = 0; k < 3; ++k) {
    // A frame is 16 x 2 = 32 chunks, matching the size given to MovieBytes below.
    Bytes frame(32);
    for (std::size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<std::uint8_t>((i * 5 + static_cast<std::size_t>(k)) % 17);
    frames.push_back(frame);
  }
  const Bytes movie = MovieBytes(3, 16, 2, frames);
  WriteScratchFixture("M", movie.data(), movie.size());
  const std::string list = "a\r\nb\r\n";
  WriteScratchFixture("L", reinterpret_cast<const std::uint8_t*>(list.data()), list.size());
  WriteScratchFixture("E", nullptr, 0);
}
