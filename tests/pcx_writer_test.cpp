/*
 * Saves rectangles of a prepared surface with SavePcx and compares the resulting files byte by
 * byte or after decoding. Save lays the lines on the surface and passes their position and size to
 * SaveRectangle, which runs the writer as a program on a fake platform and reads the file back.
 * The fixture's surface and palette are the display's input, so a test that needs its own colours
 * sets the palette before saving.
 */
#include "lib/formats/pcx_writer.h"

#include <gtest/gtest.h>

#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/formats/pcx_format.h"
#include "tests/fake_platform.h"
#include "tests/file_size_limit.h"
#include "tests/pcx_decode.h"
#include "tests/test_files.h"

namespace {

// A surface with the given lines placed at (x, y), saved as a picture of
// their size; the result code and the file's bytes come back.
struct Saved {
  int Code;  // SavePcx's result, or the exit code when the program ended
  Bytes File;
};

class PcxWriter : public testing::Test {
 protected:
  // The width is taken from the first line, so all lines must be equally long, and the rectangle
  // must lie within the surface, as the copy does not check it.
  Saved Save(const std::vector<Bytes>& lines, int x = 0, int y = 0, const std::string& name = "out.pcx") {
    std::fill(surface.begin(), surface.end(), 0x5A);  // what lies around the rectangle
    for (std::size_t r = 0; r < lines.size(); ++r) {
      std::copy(lines[r].begin(), lines[r].end(), surface.begin() + (y + static_cast<int>(r)) * ScreenWidth + x);
    }
    const int width = lines.empty() ? 0 : static_cast<int>(lines[0].size());
    return SaveRectangle(x, y, width, static_cast<int>(lines.size()), name);
  }

  // A name starting with a slash is used as it stands, which lets a test write to a device; others
  // go into the scratch directory. The name must not be empty, because front() needs a character.
  Saved SaveRectangle(int x, int y, int width, int height, const std::string& name) {
    const std::string path = name.front() == '/' ? name : dir.Path(name);
    // Stays -1 when the program ends inside SavePcx, and then the exit code is returned instead: a
    // file that cannot be created gives 32 as a result, a write error 101 as an exit code.
    int result = -1;
    const int exitCode = RunProgram(platform, [&] {
      InitDisplay();
      DisplayModule().TargetBuffer = surface.data();
      LoadPalette(palette);
      result = SavePcx(path, x, y, width, height);
    });
    // Reading /dev/full back would never reach an end.
    const bool kept = std::filesystem::is_regular_file(path);  // not a directory or a device
    return {result >= 0 ? result : exitCode, kept ? ReadFile(path) : Bytes{}};
  }

  // The line blocks between the header and the palette marker.
  static Bytes LineBytes(const Bytes& file) {
    // The file must hold at least 128 + 769 bytes, or the range would run backwards; the tests
    // check the code first.
    return Bytes(file.begin() + PcxHeaderBytes, file.end() - PcxTrailerBytes);
  }

  ScratchDir dir;
  FakePlatform platform;
  ScreenBuffer surface{};
  Palette palette{};
};

struct LineCase {
  const char* Name;
  Bytes Line;
  Bytes Coded;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.Name; }

Bytes Repeat(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class PcxLineCoding : public PcxWriter, public testing::WithParamInterface<LineCase> {};

TEST_P(PcxLineCoding, CodesTheLineExactly) {
  const LineCase& c = GetParam();
  const Saved saved = Save({c.Line});
  ASSERT_EQ(saved.Code, 0);
  EXPECT_EQ(LineBytes(saved.File), c.Coded);
}

// A count stands for equal neighbours, so the last pixel of a stretch is coded on its own. Seventy
// zeros give a run of 63 (0xFF), then 6 of the remaining 7 (0xC6), then a single 0. Single values
// from 0xC0 up need 0xC1 in front; 0xBF is the highest that does not.
INSTANTIATE_TEST_SUITE_P(
    Runs, PcxLineCoding,
    testing::Values(
        LineCase{"ShortRunThenSingle", {0x05, 0x05, 0x05, 0x07}, {0xC2, 0x05, 0x05, 0x07}},
        LineCase{"SeventyZeros", Repeat(70, 0), {0xFF, 0x00, 0xC6, 0x00, 0x00}},
        LineCase{"SixtyFourZeros", Repeat(64, 0), {0xFF, 0x00, 0x00}},
        LineCase{"SixtyFiveHighBytes", Repeat(65, 0xC8), {0xFF, 0xC8, 0xC1, 0xC8, 0xC1, 0xC8}},
        LineCase{"TwoHighBytes", {0xC8, 0xC8}, {0xC1, 0xC8, 0xC1, 0xC8}}, LineCase{"LoneC0", {0xC0}, {0xC1, 0xC0}},
        LineCase{"LoneBF", {0xBF}, {0xBF}}, LineCase{"TwoDifferent", {0x01, 0x02}, {0x01, 0x02}},
        LineCase{"EndsInTwoEqual", {0x01, 0x05, 0x05}, {0x01, 0xC1, 0x05, 0x05}},
        LineCase{"EndsInThreeEqual", {0x01, 0x05, 0x05, 0x05}, {0x01, 0xC2, 0x05, 0x05}},
        LineCase{"FullWidthOfOneValue", Repeat(320, 7), {0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xC4, 7, 7}}));

// A run carried over the line end would join the four fives into 0xC3, 0x05, 0x05.
TEST_F(PcxWriter, NothingCarriesOverFromOneLineToTheNext) {
  const Saved saved = Save({{0x05, 0x05}, {0x05, 0x05}, {0xC0, 0x05}});
  ASSERT_EQ(saved.Code, 0);
  EXPECT_EQ(LineBytes(saved.File), (Bytes{0xC1, 0x05, 0x05, 0xC1, 0x05, 0x05, 0xC1, 0xC0, 0x05}));
}

TEST_F(PcxWriter, HeaderIsWrittenByteForByte) {
  const Saved saved = Save({{1, 2, 3}, {4, 5, 6}}, 10, 20);
  ASSERT_EQ(saved.Code, 0);
  // The groups cover bytes 0 to 15, 16 to 63, 64 to 69 and 70 to 127. Words have their low byte
  // first, and the corners are (0, 0) and (2, 1) although the rectangle was taken from (10, 20).
  const Bytes expected = Join({
      {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 0},
      {0,   0,   0,   216, 152, 56,  120, 116, 4,  112, 108, 4, 236, 172, 76, 248, 196, 128, 64, 36, 36, 36,  40,  20,
       248, 188, 104, 212, 144, 156, 60,  36,  36, 116, 112, 8, 120, 116, 8,  124, 120, 8,   52, 48, 4,  240, 196, 136},
      {0, 1, 3, 0, 0, 0},
      Repeat(58, 0),
  });
  ASSERT_EQ(expected.size(), PcxHeaderBytes);
  EXPECT_EQ(Bytes(saved.File.begin(), saved.File.begin() + PcxHeaderBytes), expected);
}

TEST_F(PcxWriter, OnePixelPictureIs898Bytes) {
  const Saved saved = Save({{3}});
  ASSERT_EQ(saved.Code, 0);
  // 128 header bytes, one pixel, the marker and 768 palette bytes.
  ASSERT_EQ(saved.File.size(), 898u);
  EXPECT_EQ(saved.File[128], 3);
  EXPECT_EQ(saved.File[129], 12);
}

TEST_F(PcxWriter, RectangleAwayFromTheCornerDecodesToItsOwnPixels) {
  // Odd width 75 at (10, 20): every kind of run, values across the whole byte range.
  std::vector<Bytes> lines;
  // In line r the first 30 columns change value every r + 1 pixels, and the rest hold 247 down to
  // 242 in stretches of up to nine, so runs of high values occur too.
  for (int r = 0; r < 7; ++r) {
    Bytes line;
    for (int c = 0; c < 75; ++c)
      line.push_back(static_cast<std::uint8_t>(c < 30 ? (c / (r + 1)) * 37 + r : 250 - c / 9));
    lines.push_back(line);
  }
  const Saved saved = Save(lines, 10, 20);
  ASSERT_EQ(saved.Code, 0);
  const DecodedPcx picture = DecodePcx(saved.File, 7);
  EXPECT_EQ(picture.Xmin, 0u);
  EXPECT_EQ(picture.Ymin, 0u);
  EXPECT_EQ(picture.Xmax, 74u);
  EXPECT_EQ(picture.Ymax, 6u);
  EXPECT_EQ(picture.BytesPerLine, 75u);
  EXPECT_EQ(picture.Lines, lines);
}

TEST_F(PcxWriter, WidthZeroWritesHeaderMarkerAndPaletteOnly) {
  const Saved saved = SaveRectangle(0, 0, 0, 3, "empty.pcx");
  ASSERT_EQ(saved.Code, 0);
  ASSERT_EQ(saved.File.size(), 128u + 769u);
  // Xmax is the width less one, and -1 stored in 16 bits reads back as 65535.
  EXPECT_EQ(PcxWord(saved.File, PcxXmaxAt), 65535u);
  EXPECT_EQ(PcxWord(saved.File, PcxYmaxAt), 2u);
  EXPECT_EQ(PcxWord(saved.File, PcxBytesPerLineAt), 0u);
  EXPECT_EQ(saved.File[128], 12);
}

TEST_F(PcxWriter, PaletteIsTheDisplaysTimesFour) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = static_cast<std::uint8_t>((i + 21 * c) % 64);
  }
  // Set after the loop, which would overwrite them: the highest component 63 must become 252, and
  // 3 must become 12.
  palette[3 * 255] = palette[3 * 255 + 1] = palette[3 * 255 + 2] = 63;
  palette[3 * 1] = palette[3 * 1 + 1] = palette[3 * 1 + 2] = 3;
  const Saved saved = Save({{0}});
  ASSERT_EQ(saved.Code, 0);
  const Bytes block(saved.File.end() - 768, saved.File.end());
  EXPECT_EQ(Bytes(block.begin() + 3 * 255, block.end()), (Bytes{252, 252, 252}));
  EXPECT_EQ(Bytes(block.begin() + 3, block.begin() + 6), (Bytes{12, 12, 12}));
  for (int i = 0; i < 768; ++i) ASSERT_EQ(block[i], palette[i] * 4) << "byte " << i;
}

TEST_F(PcxWriter, SavingOverAnExistingFileReplacesIt) {
  WriteFile(dir.Path("old.pcx"), Repeat(5000, 0xEE));
  const Saved saved = Save({{3}}, 0, 0, "old.pcx");
  ASSERT_EQ(saved.Code, 0);
  // Had the old content been overwritten without being cut, the size would still be 5000.
  EXPECT_EQ(saved.File.size(), 898u);
}

TEST_F(PcxWriter, FileThatCannotBeCreatedGives32AndLeavesNothing) {
  EXPECT_EQ(Save({{3}}, 0, 0, "missing/out.pcx").Code, 32);
  EXPECT_FALSE(FileExists(dir.Path("missing/out.pcx")));
  // A directory of that name blocks the file, and the failed save must not remove it.
  std::filesystem::create_directory(dir.Path("folder.pcx"));
  EXPECT_EQ(Save({{3}}, 0, 0, "folder.pcx").Code, 32);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("folder.pcx")));
}

TEST_F(PcxWriter, FullDeviceEndsTheProgramWith101) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(Save({{3}}, 0, 0, "/dev/full").Code, 101);
  EXPECT_EQ(platform.console, "\nError 101: Disk write error\n");
}

TEST_F(PcxWriter, FullDiskKeepsThePictureAsFarAsItWasWritten) {
  std::vector<Bytes> lines;
  for (int r = 0; r < 50; ++r) {
    Bytes line;
    // Neighbours differ, so each line takes at least 200 bytes and the 50 lines at least 10000,
    // well past the limit of 5000.
    for (int c = 0; c < 200; ++c) line.push_back(static_cast<std::uint8_t>((c * 7 + r) % 251));
    lines.push_back(line);
  }
  const Saved whole = Save(lines, 0, 0, "whole.pcx");
  ASSERT_EQ(whole.Code, 0);
  ASSERT_GT(whole.File.size(), 5000u);

  Saved cut;
  {
    // Declared in a block of its own so that the limit covers the second save only.
    const FileSizeLimit limit(5000);
    cut = Save(lines, 0, 0, "cut.pcx");
  }
  EXPECT_EQ(cut.Code, 101);
  // The same lines and palette give the same bytes, so the cut file must be exactly the start of
  // the whole one: nothing is deleted or written out of order.
  EXPECT_EQ(cut.File, Bytes(whole.File.begin(), whole.File.begin() + 5000));
}

}  // namespace
