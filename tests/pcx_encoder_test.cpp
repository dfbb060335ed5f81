#include "lib/formats/pcx_encoder.h"

#include <gtest/gtest.h>

#include <random>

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

// The line coding as the format states it, one token at a time: the bytes
// every line of the file must have, however the encoder finds them.
Bytes CodedLine(const Bytes& line) {
  Bytes out;
  const std::size_t width = line.size();
  for (std::size_t pos = 0; pos < width;) {
    std::size_t run = 0;
    while (run < 63 && pos + run + 1 < width && line[pos + run] == line[pos + run + 1]) ++run;
    if (run > 0) {
      out.push_back(static_cast<std::uint8_t>(0xC0 + run));
      out.push_back(line[pos]);
      pos += run;
    } else {
      if (line[pos] >= 0xC0) out.push_back(0xC1);
      out.push_back(line[pos]);
      ++pos;
    }
  }
  return out;
}

// Lines of every kind side by side: long stretches without equal neighbours,
// runs of every length up to past 63, pixels of 192 and more alone and in
// runs, at widths around the sixteen bytes the encoder takes at once.
TEST(PcxEncoder, EveryLineHasTheBytesOfTheTokenByTokenCoding) {
  std::mt19937 random(11);
  for (const int width : {1, 2, 15, 16, 17, 18, 31, 32, 33, 63, 64, 65, 255, 320, 700}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const int height = 24;
    Bytes block;
    Bytes expected;
    for (int y = 0; y < height; ++y) {
      Bytes line;
      while (line.size() < static_cast<std::size_t>(width)) {
        const unsigned kind = random() % 4;
        const std::size_t length = kind == 0 ? 1 + random() % 70 : 1 + random() % 40;
        for (std::size_t i = 0; i < length; ++i) {
          const std::uint8_t literal = static_cast<std::uint8_t>(y % 2 == 0 ? line.size() % 150 : random() % 256);
          line.push_back(kind == 0 ? static_cast<std::uint8_t>(190 + y) : literal);
        }
      }
      line.resize(static_cast<std::size_t>(width));
      block.insert(block.end(), line.begin(), line.end());
      const Bytes coded = CodedLine(line);
      expected.insert(expected.end(), coded.begin(), coded.end());
    }
    const Bytes file = EncodePcx(block.data(), static_cast<std::size_t>(width), width, height, Ramp());
    ASSERT_EQ(file.size(), PcxHeaderBytes + expected.size() + PcxTrailerBytes);
    EXPECT_EQ(Bytes(file.begin() + PcxHeaderBytes, file.end() - PcxTrailerBytes), expected);
  }
}

}  // namespace
