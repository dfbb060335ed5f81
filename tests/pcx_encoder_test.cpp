#include "lib/pcx_encoder.h"

#include <gtest/gtest.h>

#include "tests/pcx_decode.h"
#include "tests/test_files.h"

namespace {

// A picture kept in a larger block: line y starts at y * stride, and the
// bytes between lines must never reach the file.
struct StridedPicture {
  int Width, Height;
  std::size_t Stride;
  Bytes Block;
  std::vector<Bytes> Lines;
};

StridedPicture MakePicture(int width, int height, std::size_t stride) {
  StridedPicture picture{width, height, stride, Bytes(stride * static_cast<std::size_t>(height), 0xC7), {}};
  for (int y = 0; y < height; ++y) {
    Bytes line;
    for (int x = 0; x < width; ++x) line.push_back(static_cast<std::uint8_t>(x / 3 % 2 ? x + y : 200 + y));
    std::copy(line.begin(), line.end(), picture.Block.begin() + static_cast<std::ptrdiff_t>(stride) * y);
    picture.Lines.push_back(line);
  }
  return picture;
}

PcxPalette Ramp() {
  PcxPalette palette;
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(255 - i % 256);
  return palette;
}

struct SizeCase {
  const char* Name;
  int Width, Height;
  std::size_t Stride;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.Name; }

class PcxEncoding : public testing::TestWithParam<SizeCase> {};

TEST_P(PcxEncoding, DecodesToItsOwnLinesWithThePaletteAsGiven) {
  const SizeCase& c = GetParam();
  const StridedPicture picture = MakePicture(c.Width, c.Height, c.Stride);
  const PcxPalette palette = Ramp();
  const Bytes file = EncodePcx(picture.Block.data(), picture.Stride, c.Width, c.Height, palette);

  const DecodedPcx decoded = DecodePcx(file, static_cast<unsigned>(c.Height));
  EXPECT_EQ(decoded.Xmin, 0u);
  EXPECT_EQ(decoded.Ymin, 0u);
  EXPECT_EQ(decoded.Xmax, static_cast<unsigned>(c.Width - 1));
  EXPECT_EQ(decoded.Ymax, static_cast<unsigned>(c.Height - 1));
  EXPECT_EQ(decoded.BytesPerLine, static_cast<unsigned>(c.Width));
  EXPECT_EQ(decoded.Lines, picture.Lines);
  EXPECT_EQ(decoded.Palette, Bytes(palette.begin(), palette.end()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PcxEncoding,
                         testing::Values(SizeCase{"OnePixel", 1, 1, 1}, SizeCase{"OddWidthInAWiderBlock", 75, 7, 81},
                                         SizeCase{"WiderAndTallerThanTheScreen", 700, 260, 700}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

TEST(PcxEncoder, TheSamePictureGivesTheSameBytesWhereverItLies) {
  const StridedPicture tight = MakePicture(50, 20, 50);
  const StridedPicture loose = MakePicture(50, 20, 320);
  const PcxPalette palette = Ramp();
  EXPECT_EQ(EncodePcx(tight.Block.data(), 50, 50, 20, palette), EncodePcx(loose.Block.data(), 320, 50, 20, palette));
}

}  // namespace
