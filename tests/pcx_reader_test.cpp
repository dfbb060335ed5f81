/*
 * Checks GetPcxSize, LoadPcx and OpenPcx against PCX files built in memory and written to a
 * scratch directory. A PcxPicture is adjusted field by field, laid out by PcxFileBytes, saved and
 * then loaded into the fixture's screen and palette, which start out filled with one marker value
 * so that stray and missing writes show. Expected pixels come from a hand-traced table, from the
 * source pixels or from a plain token-by-token decoder. The error detail is state outside the
 * fixture, so the constructor clears it.
 */
#include "lib/formats/pcx_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "lib/exit_report.h"
#include "tests/fake_platform.h"
#include "tests/pcx_pictures.h"
#include "tests/test_files.h"

namespace {

// A loaded palette component is a file byte shifted down by 2, so it is at most 63; 238 in the
// palette therefore means that it was not written.
constexpr std::uint8_t Untouched = 0xEE;

class PcxReaderTest : public testing::Test {
 protected:
  PcxReaderTest() {
    screen.fill(Untouched);
    palette.fill(Untouched);
    // A detail left by a test that ran earlier in the same process would otherwise break the
    // checks that expect it empty.
    SetErrorDetail("");
  }

  // The name is fixed, so a second call in one test replaces the first file: load the first
  // picture before writing the next.
  std::string Write(const Bytes& bytes) {
    const std::string path = dir.Path("picture.pcx");
    WriteFile(path, bytes);
    return path;
  }

  bool ScreenUntouched() const {
    return std::all_of(screen.begin(), screen.end(), [](std::uint8_t b) { return b == Untouched; });
  }
  // There is no range check: x = 320 gives the first pixel of the next line.
  std::uint8_t Pixel(int x, int y) const { return screen[static_cast<std::size_t>(y * ScreenWidth + x)]; }

  ScratchDir dir;
  ScreenBuffer screen;
  Palette palette;
};

TEST_F(PcxReaderTest, MissingFileGives32WithTheWholeNameAsDetail) {
  const std::string name = dir.Path(std::string(100, 'm') + ".pcx");
  std::uint16_t width = 7, height = 9;
  EXPECT_EQ(GetPcxSize(name, width, height), ErrorOpeningFile);
  EXPECT_EQ(ExitReportModule().ErrorDetail, name);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 9);

  // Cleared so that the check after LoadPcx cannot pass on the detail GetPcxSize left behind.
  SetErrorDetail("");
  EXPECT_EQ(LoadPcx(name, screen, palette), ErrorOpeningFile);
  EXPECT_EQ(ExitReportModule().ErrorDetail, name);
  EXPECT_TRUE(ScreenUntouched());
}

TEST_F(PcxReaderTest, EmptyNameGives32) {
  // A detail other than the empty name is set first; otherwise the check could not tell whether
  // OpenPcx stores the name.
  SetErrorDetail("before");
  EXPECT_EQ(OpenPcx("").Code, ErrorOpeningFile);
  EXPECT_EQ(ExitReportModule().ErrorDetail, "");
}

// A valid 2 x 2 picture, changed by each case.
Bytes SmallPicture(const std::function<void(PcxPicture&)>& change) {
  // The four pixels differ and lie below 192, so they are coded as four plain bytes and the whole
  // file is 128 + 4 + 769 = 901 bytes. The change is made before the layout, so it reaches the
  // file as given, even when the fields then contradict each other.
  PcxPicture picture = PlainPcx(Bytes{1, 2, 3, 4}, 2, 2);
  change(picture);
  return PcxFileBytes(picture);
}

Bytes ValidHeaderOnly(std::size_t extraBytes) {
  Bytes bytes = PcxFileBytes(PlainPcx(Bytes{1, 2, 3, 4}, 2, 2));
  // Cuts the 901-byte file down: 0 extra bytes leave the bare header, 600 leave 728 bytes, fewer
  // than the header and the 769-byte trailer need. The fill value 12 would come into play only
  // above 773 extra bytes.
  bytes.resize(128 + extraBytes, 12);
  return bytes;
}

struct TestCase {
  const char* What;
  // A function rather than the bytes, so the file is built when the test runs and not when the
  // cases are registered.
  std::function<Bytes()> File;
  std::uint8_t Code;
};

void PrintTo(const TestCase& c, std::ostream* out) { *out << c.What; }

class PcxTests : public PcxReaderTest, public testing::WithParamInterface<TestCase> {};

TEST_P(PcxTests, GiveTheirCodeAndLeaveTheOutputsAloneOnFailure) {
  const TestCase& c = GetParam();
  const std::string name = Write(c.File());
  std::uint16_t width = 7, height = 9;
  EXPECT_EQ(GetPcxSize(name, width, height), c.Code);
  EXPECT_EQ(LoadPcx(name, screen, palette), c.Code);
  // Stays empty for the failing cases too: the file could be opened, and a bad format does not put
  // its name in the detail.
  EXPECT_EQ(ExitReportModule().ErrorDetail, "");
  if (c.Code != PcxOk) {
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    EXPECT_TRUE(ScreenUntouched());
    EXPECT_EQ(palette[0], Untouched);
  }
}

// The limits are tested one step past the edge: 321 bytes per line against a screen width of 320,
// and Ymax 200 with Ymin 0, which makes 201 lines. Ymin 5 with Ymax 4 makes 0 lines. The case with
// both a wrong version and a wrong marker fixes the order of the checks: the header's code wins.
INSTANTIATE_TEST_SUITE_P(
    HeaderAndMarker, PcxTests,
    testing::Values(
        TestCase{"any encoding byte", [] { return SmallPicture([](PcxPicture& p) { p.Encoding = 0; }); }, PcxOk},
        TestCase{"manufacturer 11", [] { return SmallPicture([](PcxPicture& p) { p.Manufacturer = 11; }); },
                 InvalidPcxFormat},
        TestCase{"version 3", [] { return SmallPicture([](PcxPicture& p) { p.Version = 3; }); }, InvalidPcxFormat},
        TestCase{"4 bits per pixel", [] { return SmallPicture([](PcxPicture& p) { p.BitsPerPixel = 4; }); },
                 InvalidPcxFormat},
        TestCase{"3 planes", [] { return SmallPicture([](PcxPicture& p) { p.Planes = 3; }); }, InvalidPcxFormat},
        TestCase{"321 bytes per line", [] { return SmallPicture([](PcxPicture& p) { p.BytesPerLine = 321; }); },
                 InvalidPcxFormat},
        TestCase{"201 lines", [] { return SmallPicture([](PcxPicture& p) { p.Ymax = 200; }); }, InvalidPcxFormat},
        TestCase{"Ymax below Ymin", [] { return SmallPicture([](PcxPicture& p) { p.Ymin = 5, p.Ymax = 4; }); },
                 InvalidPcxFormat},
        TestCase{"marker 11", [] { return SmallPicture([](PcxPicture& p) { p.Marker = 11; }); }, InvalidPcxPalette},
        TestCase{"version 3 and marker 11",
                 [] { return SmallPicture([](PcxPicture& p) { p.Version = 3, p.Marker = 11; }); }, InvalidPcxFormat},
        TestCase{"empty file", [] { return Bytes{}; }, InvalidPcxFormat},
        TestCase{"shorter than the header", [] { return Bytes(100, 10); }, InvalidPcxFormat},
        TestCase{"header only", [] { return ValidHeaderOnly(0); }, InvalidPcxPalette},
        TestCase{"too short for the marker", [] { return ValidHeaderOnly(600); }, InvalidPcxPalette}));

TEST_F(PcxReaderTest, SizeComesFromTheHeaderAndThePictureGoesToTheTopLeft) {
  PcxPicture picture = PlainPcx(FilledPixels(40, 20, 3), 40, 20);
  // The size is the inclusive distance of the corners: 49 - 10 + 1 = 40 and 24 - 5 + 1 = 20. Xmin
  // and Ymin must not move the picture on the screen.
  picture.Xmin = 10, picture.Ymin = 5, picture.Xmax = 49, picture.Ymax = 24;
  const std::string name = Write(PcxFileBytes(picture));

  std::uint16_t width = 0, height = 0;
  ASSERT_EQ(GetPcxSize(name, width, height), PcxOk);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 20);
  ASSERT_EQ(LoadPcx(name, screen, palette), PcxOk);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      ASSERT_EQ(Pixel(x, y), x < 40 && y < 20 ? 3 : Untouched) << x << "," << y;
    }
  }
}

TEST_F(PcxReaderTest, RunsCrossLineEndsAndAreCutAfterTheLastLine) {
  // Three pixels wide with one filler byte a line, four lines.
  PcxPicture picture;
  // Xmax 2 makes the picture three pixels wide, but lines advance by BytesPerLine, so the filler
  // byte takes up column 3 of the screen as well.
  picture.Xmax = 2, picture.Ymax = 3, picture.BytesPerLine = 4;
  picture.Data = {
      0xC4, 6,                       // a run that ends exactly at the end of line 0
      1,    0xC0, 0x77, 2, 0xC3, 5,  // count 0 writes nothing; the run of 5 goes on into line 1
      0xC5, 9,                       // from column 1 of line 2 into line 3
      0xCA, 3,                       // past the end of the last line: cut
      0xC1,                          // never read
  };
  picture.Palette[0] = 255, picture.Palette[1] = 4, picture.Palette[2] = 3;
  picture.Palette[765] = 128, picture.Palette[766] = 64, picture.Palette[767] = 252;
  ASSERT_EQ(LoadPcx(Write(PcxFileBytes(picture)), screen, palette), PcxOk);

  // The runs fill 16 places in order: four sixes; 1, 2 and two fives; the third five and three
  // nines; the last two nines and two threes. The other eight of the ten threes are dropped.
  const std::uint8_t expected[4][4] = {{6, 6, 6, 6}, {1, 2, 5, 5}, {5, 9, 9, 9}, {9, 9, 3, 3}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(Pixel(4, y), Untouched);
  }
  EXPECT_EQ(Pixel(0, 4), Untouched);

  // The palette is still found from the end of the file, each component shifted down to 6 bits.
  EXPECT_EQ(palette[0], 63);
  EXPECT_EQ(palette[1], 1);
  EXPECT_EQ(palette[2], 0);
  EXPECT_EQ(palette[765], 32);
  EXPECT_EQ(palette[766], 16);
  EXPECT_EQ(palette[767], 63);
  EXPECT_EQ(palette[3], 0);
}

TEST_F(PcxReaderTest, ASmallerPictureLeavesTheRestOfTheLargerOne) {
  ASSERT_EQ(LoadPcx(Write(PcxFileBytes(PlainPcx(FilledPixels(30, 20, 7), 30, 20))), screen, palette), PcxOk);
  ASSERT_EQ(LoadPcx(Write(PcxFileBytes(PlainPcx(FilledPixels(10, 5, 2), 10, 5))), screen, palette), PcxOk);
  // Corners on both sides of each edge: (9, 4) is the last pixel of the small picture, (10, 4) and
  // (9, 5) lie just outside it, and (29, 19) is the last of the large one.
  EXPECT_EQ(Pixel(9, 4), 2);
  EXPECT_EQ(Pixel(10, 4), 7);
  EXPECT_EQ(Pixel(9, 5), 7);
  EXPECT_EQ(Pixel(29, 19), 7);
  EXPECT_EQ(Pixel(30, 19), Untouched);
}

TEST_F(PcxReaderTest, AWholeScreenPictureLargerThanOneReadDecodesExactly) {
  Bytes pixels(ScreenBytes);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x)
      pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = (x * 7 + y * 13) & 0xFF;
  }
  PcxPicture picture = PlainPcx(pixels, ScreenWidth, ScreenHeight);
  for (int i = 0; i < 768; ++i) picture.Palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5);
  // Neighbours differ by 7 modulo 256, so no runs form, and 256 pixels in a row take each value
  // once. At least 64 pixels a line are thus 192 or more and need two bytes, which gives at least
  // 200 * (320 + 64) = 76800 bytes.
  ASSERT_GT(picture.Data.size(), 65536u);
  ASSERT_EQ(LoadPcx(Write(PcxFileBytes(picture)), screen, palette), PcxOk);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), pixels.begin()));
  // The file byte is the low byte of i * 5: for i = 60 that is 300 & 255 = 44, loaded as 11.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[static_cast<std::size_t>(i)], ((i * 5) & 0xFF) >> 2) << i;
}

// The lines as the format states them, token by token: a count byte (192 and
// up) repeats the byte after it, on into the next line, and whatever runs past
// the last line is dropped; every other byte is one pixel.
ScreenBuffer DecodedByTheRule(const Bytes& data, unsigned lineBytes, unsigned lines, std::uint8_t untouched) {
  ScreenBuffer screen;
  screen.fill(untouched);
  std::size_t at = 0;
  for (unsigned pixel = 0; pixel < lineBytes * lines && at < data.size();) {
    const std::uint8_t code = data[at++];
    const unsigned count = (code & 0xC0) == 0xC0 ? code & 0x3F : 1;
    // Reads past the code byte without a check of its own, so data must not end in a lone count
    // byte.
    const std::uint8_t value = (code & 0xC0) == 0xC0 ? data[at++] : code;
    // A count of 0 leaves pixel where it is, though both bytes of the token are used up.
    for (unsigned i = 0; i < count && pixel < lineBytes * lines; ++i, ++pixel) {
      screen[pixel / lineBytes * ScreenWidth + pixel % lineBytes] = value;
    }
  }
  return screen;
}

// Token streams of every kind (long and short runs, runs of 0, runs over line
// ends, stretches of pixels), at line lengths around the sixteen bytes the
// reader takes at once and in files larger than one read, so that tokens
// straddle the reads too: every pixel as the rule puts it, nothing outside.
TEST_F(PcxReaderTest, AnyTokenStreamDecodesAsTheRuleSays) {
  // A fixed seed gives the same streams on each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (const unsigned lineBytes : {1u, 15u, 16u, 17u, 33u, 255u, 320u}) {
    SCOPED_TRACE("bytes per line " + std::to_string(lineBytes));
    const unsigned lines = 200;
    Bytes data;
    // One and a half bytes for each pixel, 96000 at 320 bytes per line, so that the stream goes on
    // past the last line.
    while (data.size() < 3 * lineBytes * lines / 2) {
      if (random() % 3 == 0) {
        data.push_back(static_cast<std::uint8_t>(0xC0 + random() % 64));
        data.push_back(static_cast<std::uint8_t>(random()));
      } else {
        // Values stay below 0xC0, or they would be taken for count bytes; n may be 0, which adds
        // nothing.
        for (unsigned n = random() % 40; n > 0; --n) data.push_back(static_cast<std::uint8_t>(random() % 0xC0));
      }
    }
    PcxPicture picture;
    picture.Xmax = static_cast<std::uint16_t>(lineBytes - 1), picture.Ymax = lines - 1;
    picture.BytesPerLine = static_cast<std::uint16_t>(lineBytes);
    picture.Data = data;
    // The screen is shared by all the widths; without this, pixels of the previous picture would
    // remain beside a narrower one.
    screen.fill(Untouched);
    ASSERT_EQ(LoadPcx(Write(PcxFileBytes(picture)), screen, palette), PcxOk);
    const ScreenBuffer expected = DecodedByTheRule(data, lineBytes, lines, Untouched);
    for (std::size_t i = 0; i < screen.size(); ++i) {
      ASSERT_EQ(screen[i], expected[i]) << "pixel " << i % ScreenWidth << "," << i / ScreenWidth;
    }
  }
}

// Two pictures open at once share nothing: each gives its own size and its
// own pixels and colours, whatever was read of the other in between.
TEST_F(PcxReaderTest, TwoOpenPicturesAreEachReadFromTheirOwnFile) {
  struct Picture {
    int Width, Height;
    Bytes Pixels;
    PcxPicture File;
  };
  const auto make = [](int width, int height, int seed) {
    Bytes pixels(static_cast<std::size_t>(width * height));
    // The division makes neighbours repeat: seed 3 starts 3, 3, 3, 4, 4, 5, 5, so the data holds
    // runs as well as single pixels.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * seed / 7 + seed);
    PcxPicture file = PlainPcx(pixels, width, height);
    for (std::size_t i = 0; i < file.Palette.size(); ++i) file.Palette[i] = static_cast<std::uint8_t>(i * seed);
    return Picture{width, height, pixels, file};
  };
  const Picture pictures[] = {make(40, 20, 3), make(25, 30, 5)};
  std::optional<OpenedPcx> opened[2];
  for (int p = 0; p < 2; ++p) {
    const std::string name = dir.Path("picture" + std::to_string(p) + ".pcx");
    WriteFile(name, PcxFileBytes(pictures[p].File));
    PcxOpening opening = OpenPcx(name);
    ASSERT_EQ(opening.Code, PcxOk);
    opened[p] = std::move(opening.Picture);
  }
  EXPECT_EQ(opened[1]->Height(), 30);
  EXPECT_EQ(opened[0]->Width(), 40);
  EXPECT_EQ(opened[1]->Width(), 25);
  EXPECT_EQ(opened[0]->Height(), 20);

  // Loaded in the reverse of the order they were opened in, so a reader position or buffer shared
  // between the two would show.
  for (const int p : {1, 0}) {
    SCOPED_TRACE("picture " + std::to_string(p));
    const Picture& picture = pictures[p];
    screen.fill(Untouched);
    opened[p]->Load(screen, palette);
    // Goes one line and one column past the picture to catch writes outside it.
    for (int y = 0; y < picture.Height + 1; ++y) {
      for (int x = 0; x < picture.Width + 1; ++x) {
        const bool inside = x < picture.Width && y < picture.Height;
        ASSERT_EQ(Pixel(x, y), inside ? picture.Pixels[static_cast<std::size_t>(y * picture.Width + x)] : Untouched)
            << x << "," << y;
      }
    }
    for (std::size_t i = 0; i < palette.size(); ++i) ASSERT_EQ(palette[i], picture.File.Palette[i] >> 2) << i;
  }
}

TEST_F(PcxReaderTest, PixelDataEndingEarlyIsADiskReadError) {
  PcxPicture picture = PlainPcx(FilledPixels(320, 200, 1), 320, 200);
  // A line of 320 ones takes 12 bytes, five runs of 63 and one of 5. Ten bytes keep 315 pixels,
  // and even the 769 trailer bytes taken as pixels would give only 1084 of the 64000.
  picture.Data.resize(10);
  const std::string name = Write(PcxFileBytes(picture));
  std::uint16_t width = 0, height = 0;
  EXPECT_EQ(GetPcxSize(name, width, height), PcxOk);  // only the header and the marker are tested

  FakePlatform platform;
  // The error ends the program instead of coming back as a result, so the code is taken from
  // RunProgram and LoadPcx's own result is ignored.
  const int code = RunProgram(platform, [&] { LoadPcx(name, screen, palette); });
  EXPECT_EQ(code, DiskReadError);
  EXPECT_EQ(platform.console, "\nError 100: Disk read error\n");
}

}  // namespace
