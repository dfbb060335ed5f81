// frameforge on pictures made by ordinary image tools: ImageMagick and
// netpbm each write a 256-colour PCX picture of the same image, and every
// chunk of the movie must be the palette index that tool wrote for the pixel
// (0 where that index is above 15). The indices are read back independently:
// each picture is decoded to RGB by the other tool, and each colour is looked
// up in the palette stored at the end of the picture file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "creator/frameforge.h"
#include "tests/test_files.h"

namespace {

constexpr int Width = 41;  // odd, as users' pictures often are
constexpr int Height = 30;
constexpr int Colours = 21;  // more than 16, so some indices lie above 15

using Rgb3 = std::array<std::uint8_t, 3>;

// Distinct colours, none black (unused palette entries are usually black).
Rgb3 Colour(int i) {
  return {static_cast<std::uint8_t>(10 + i * 11), static_cast<std::uint8_t>(200 - i * 7),
          static_cast<std::uint8_t>(30 + i * 9)};
}

// Runs of four along a row and pairs of equal rows, so the writers code runs.
int ColourAt(int x, int y) { return (x / 4 + (y / 2) * 3) % Colours; }

struct RgbImage {
  int Width = 0;
  int Height = 0;
  Bytes Pixels;  // red, green, blue, row after row
};

Bytes PpmBytes() {
  std::ostringstream header;
  header << "P6\n" << Width << ' ' << Height << "\n255\n";
  const std::string text = header.str();
  Bytes bytes(text.begin(), text.end());
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const Rgb3 c = Colour(ColourAt(x, y));
      bytes.insert(bytes.end(), c.begin(), c.end());
    }
  }
  return bytes;
}

// A binary PPM with maxval 255, as both tools write it.
RgbImage ParsePpm(const Bytes& bytes) {
  std::size_t pos = 0;
  auto field = [&]() {
    std::string word;
    while (pos < bytes.size()) {
      const char c = static_cast<char>(bytes[pos]);
      if (c == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty()) break;
        ++pos;
      } else {
        word += c;
        ++pos;
      }
    }
    return word;
  };
  RgbImage image;
  EXPECT_EQ(field(), "P6");
  image.Width = std::stoi(field());
  image.Height = std::stoi(field());
  EXPECT_EQ(field(), "255");
  ++pos;  // the single blank after the maxval
  image.Pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width * image.Height * 3));
  return image;
}

// A path in single quotes for the shell (appended piecewise: g++ 12 warns wrongly about "'" + path).
std::string Quoted(const std::string& path) {
  std::string quoted(1, '\'');
  quoted += path;
  quoted += '\'';
  return quoted;
}

bool ToolInstalled(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

void Shell(const ScratchDir& dir, const std::string& command) {
  const std::string log = dir.Path("tool.log");
  const int status = std::system((command + " 2>" + Quoted(log)).c_str());
  ASSERT_EQ(status, 0) << command << "\n" << std::string(ReadFile(log).begin(), ReadFile(log).end());
}

// The chunks frameforge must make of a picture: the palette index of every
// pixel's colour (decoded by the other tool), 0 for indices above 15.
Bytes ExpectedChunks(const Bytes& pictureFile, const RgbImage& decoded, int& indicesAbove15) {
  EXPECT_GE(pictureFile.size(), 128u + 769u);
  EXPECT_EQ(pictureFile[pictureFile.size() - 769], 12) << "a 256-colour palette at the end";
  const std::uint8_t* palette = pictureFile.data() + pictureFile.size() - 768;
  Bytes chunks;
  indicesAbove15 = 0;
  for (int p = 0; p < Width * Height; ++p) {
    const std::uint8_t* rgb = decoded.Pixels.data() + 3 * p;
    const int x = p % Width, y = p / Width;
    const Rgb3 original = Colour(ColourAt(x, y));
    EXPECT_TRUE(std::equal(original.begin(), original.end(), rgb)) << "the other tool decodes pixel " << x << "," << y;
    int index = 0;
    while (index < 256 && !std::equal(rgb, rgb + 3, palette + 3 * index)) ++index;
    EXPECT_LT(index, 256) << "colour of pixel " << x << "," << y << " not in the palette";
    if (index > 15) ++indicesAbove15;
    chunks.push_back(static_cast<std::uint8_t>(index <= 15 ? index : 0));
  }
  return chunks;
}

TEST(FrameForgePictures, ImageMagickAndNetpbmPicturesBecomeTheirPaletteIndices) {
  ASSERT_TRUE(ToolInstalled("convert")) << "ImageMagick's convert is missing: install imagemagick (./run test does)";
  ASSERT_TRUE(ToolInstalled("ppmtopcx") && ToolInstalled("pcxtoppm"))
      << "netpbm is missing: install netpbm (./run test does)";

  ScratchDir dir;
  WriteFile(dir.Path("image.ppm"), PpmBytes());
  const std::string image = Quoted(dir.Path("image.ppm"));
  const std::string magick = dir.Path("magick.pcx");
  const std::string netpbm = dir.Path("netpbm.pcx");
  ASSERT_NO_FATAL_FAILURE(Shell(dir, "convert " + image + " -type Palette " + Quoted("PCX:" + magick)));
  ASSERT_NO_FATAL_FAILURE(Shell(dir, "ppmtopcx -8bit " + image + " >" + Quoted(netpbm)));
  // Each picture decoded by the other tool.
  ASSERT_NO_FATAL_FAILURE(Shell(dir, "pcxtoppm " + Quoted(magick) + " >" + Quoted(dir.Path("magick.ppm"))));
  ASSERT_NO_FATAL_FAILURE(Shell(dir, "convert " + Quoted(netpbm) + " " + Quoted("PPM:" + dir.Path("netpbm.ppm"))));

  std::vector<Bytes> frames;
  for (const std::string name : {"magick", "netpbm"}) {
    const Bytes picture = ReadFile(dir.Path(name + ".pcx"));
    ASSERT_EQ(picture[1], 5) << name << " writes version 5";
    ASSERT_EQ(picture[65], 1) << name << " writes one plane";
    int above15 = 0;
    frames.push_back(ExpectedChunks(picture, ParsePpm(ReadFile(dir.Path(name + ".ppm"))), above15));
    EXPECT_GT(above15, 0) << name << ": some pixels must test the levels above 15";
  }

  WriteTextFile(dir.Path("list.dat"), magick + "\r\n" + netpbm + "\r\n");
  const ToolRun run = RunTool(RunFrameForge, {dir.Path("list.dat"), dir.Path("movie.cmv")});
  ASSERT_EQ(run.ExitCode, 0) << run.Console;
  EXPECT_EQ(ReadFile(dir.Path("movie.cmv")), MovieBytes(2, Width, Height, frames));
}

}  // namespace

// The README's recipe for a picture a user already has, on ImageMagick's
// built-in rose: every chunk is the brightness of its pixel, as ImageMagick
// itself measures it, on the scale 0 (dark) to 15 (bright).
TEST(FrameForgePictures, TheRecipeTurnsAnyPictureIntoItsBrightness) {
  ASSERT_TRUE(ToolInstalled("convert") && ToolInstalled("ppmtopcx")) << "the recipe needs imagemagick and netpbm";
  ScratchDir dir;
  const std::string recipe = Quoted(std::string(CHUNKMOVIE_SOURCE_DIR) + "/samples/picture_to_levels.sh");
  const std::string picture = dir.Path("rose.pcx");
  ASSERT_NO_FATAL_FAILURE(Shell(dir, recipe + " rose: " + Quoted(picture)));
  ASSERT_NO_FATAL_FAILURE(
      Shell(dir, "convert rose: -colorspace Gray -depth 8 " + Quoted("GRAY:" + dir.Path("rose.grey"))));
  const Bytes pcx = ReadFile(picture);
  ASSERT_GE(pcx.size(), 128u);
  EXPECT_EQ(pcx[1], 5);   // version
  EXPECT_EQ(pcx[3], 8);   // bits per pixel
  EXPECT_EQ(pcx[65], 1);  // planes

  WriteTextFile(dir.Path("rose.dat"), picture + "\r\n");
  const ToolRun run = RunTool(RunFrameForge, {dir.Path("rose.dat"), dir.Path("rose.cmv")});
  ASSERT_EQ(run.ExitCode, 0) << run.Console;
  const Bytes movie = ReadFile(dir.Path("rose.cmv"));
  const Bytes grey = ReadFile(dir.Path("rose.grey"));
  constexpr int RoseWidth = 70, RoseHeight = 46;
  ASSERT_EQ(grey.size(), static_cast<std::size_t>(RoseWidth * RoseHeight));
  ASSERT_EQ(movie.size(), 14 + grey.size());
  EXPECT_EQ(movie[12], RoseWidth);
  EXPECT_EQ(movie[13], RoseHeight);

  // The nearest of the 16 greys 0, 17, ... 255. ImageMagick rounds finer
  // than the 8-bit greys it reports, so a grey within one of the middle
  // between two levels may go either way.
  int exact = 0;
  std::array<bool, 16> seen{};
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const int expected = (grey[i] + 8) / 17;
    const int level = movie[14 + i];
    const bool nearMiddle = std::abs(2 * grey[i] - 17 * (2 * std::min(level, expected) + 1)) <= 2;
    EXPECT_TRUE(level == expected || (std::abs(level - expected) == 1 && nearMiddle))
        << "pixel " << i % RoseWidth << "," << i / RoseWidth << ": grey " << int{grey[i]} << ", level " << level;
    exact += level == expected;
    seen[static_cast<std::size_t>(level & 15)] = true;
  }
  EXPECT_GE(exact, static_cast<int>(grey.size() * 95 / 100));
  EXPECT_GE(std::count(seen.begin(), seen.end(), true), 12) << "the rose spans most of the levels";
}
