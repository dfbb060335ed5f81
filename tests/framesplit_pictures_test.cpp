// framesplit's pictures read by independent PCX readers: ImageMagick, netpbm
// and ffmpeg. Each must see the frame's levels and the grey palette.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/test_files.h"
#include "unpacker/framesplit.h"

namespace {

constexpr unsigned Width = 16, Height = 3;

// Level (x + 5y) mod 16: every level appears, in a different place on each line.
Bytes Levels() {
  Bytes levels;
  for (unsigned y = 0; y < Height; ++y) {
    for (unsigned x = 0; x < Width; ++x) levels.push_back(static_cast<std::uint8_t>((x + 5 * y) % 16));
  }
  return levels;
}

// Entry i of the grey ramp is (4i - 1) * 4, so 1 gives 12 and 15 gives 236. Entries 0 and 16 to
// 254 are black, and 255 stands apart at 252.
std::uint8_t Grey(unsigned index) {
  if (index == 255) return 252;
  return index >= 1 && index <= 15 ? static_cast<std::uint8_t>((4 * index - 1) * 4) : 0;
}

// Quotes the path for the shell, so that spaces and the like reach the program unchanged. The path
// itself must hold no single quote.
std::string Quoted(const std::string& path) {
  std::string quoted(1, '\'');
  quoted.append(path).push_back('\'');
  return quoted;
}

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The command's standard output; the test fails when it does not end with 0.
Bytes Output(const std::string& command) {
  Bytes bytes;
  std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  // The empty result then fails the size or count checks in the callers.
  if (pipe == nullptr) return bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  // pclose waits for the command and gives its status, so it comes after the output has been read
  // to its end.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return bytes;
}

class FrameSplitPictures : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.Path("levels.cmv"), MovieBytes(1, Width, Height, {Levels()}));
    // A fatal failure in SetUp keeps the test body from running, so no reader is started on a
    // picture that was not made. One frame needs one digit, hence levels0.pcx.
    ASSERT_EQ(RunTool(RunFrameSplit, {dir.Path("levels.cmv")}).ExitCode, 0);
    picture = Quoted(dir.Path("levels0.pcx"));
  }
  ScratchDir dir;
  std::string picture;
};

TEST_F(FrameSplitPictures, ImageMagickSeesTheGreysAndThePalette) {
  if (!OnPath("convert") || !OnPath("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  const Bytes greys = Output("convert " + picture + " -depth 8 gray:-");
  const Bytes levels = Levels();
  ASSERT_EQ(greys.size(), levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(greys[i], Grey(levels[i])) << "pixel " << i;

  const Bytes text = Output("identify -verbose " + picture);
  std::istringstream lines(std::string(text.begin(), text.end()));
  unsigned entries = 0;
  bool inColormap = false;
  // Skips the report up to the Colormap heading, then takes entry lines until one does not parse.
  // Counting them catches a table that is absent, short or out of order.
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Colormap:") != std::string::npos) {
      inColormap = true;
      continue;
    }
    if (!inColormap) continue;
    unsigned index, red, green, blue;  // "    12: (188,188,188) #BCBCBC ..."
    if (std::sscanf(line.c_str(), " %u: ( %u, %u, %u)", &index, &red, &green, &blue) != 4) break;
    EXPECT_EQ(index, entries);
    EXPECT_EQ((std::vector<unsigned>{red, green, blue}), std::vector<unsigned>(3, Grey(index))) << "entry " << index;
    ++entries;
  }
  EXPECT_EQ(entries, 256u);
}

TEST_F(FrameSplitPictures, NetpbmSeesTheGreys) {
  if (!OnPath("pcxtoppm")) GTEST_SKIP() << "pcxtoppm is not installed";
  const Bytes ppm = Output("pcxtoppm " + picture);
  // A P6 file has a text header, here with 16 3 and the maximum 255, followed by three bytes per
  // pixel: 48 pixels make 144 bytes after it.
  const std::string header = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
  ASSERT_GE(ppm.size(), header.size());
  ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  const Bytes levels = Levels();
  ASSERT_EQ(ppm.size(), header.size() + 3 * levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(ppm[header.size() + 3 * i + c], Grey(levels[i])) << "pixel " << i;
  }
}

TEST_F(FrameSplitPictures, FfmpegSeesTheLevelsAsIndices) {
  if (!OnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  // Raw pal8: the indices, then 256 palette entries of four bytes (blue, green, red, alpha).
  const Bytes raw = Output("ffmpeg -v error -i " + picture + " -f rawvideo -pix_fmt pal8 -");
  const Bytes levels = Levels();
  // 48 index bytes and 256 * 4 palette bytes make 1072. Entry 12 starts at 48 + 48 = 96; the
  // fourth byte of an entry, alpha, is not compared.
  ASSERT_EQ(raw.size(), levels.size() + 1024);
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(levels.size())), levels);
  for (unsigned index = 0; index < 256; ++index) {
    const std::size_t at = levels.size() + 4 * index;
    EXPECT_EQ(raw[at], Grey(index));
    EXPECT_EQ(raw[at + 1], Grey(index));
    EXPECT_EQ(raw[at + 2], Grey(index));
  }
}

}  // namespace
