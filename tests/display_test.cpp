/*
 * Drives the drawing, palette and retrace functions against a fake platform and compares whole
 * surfaces byte for byte, so a stray write fails a test as surely as a missing one. The fixture
 * puts its platform in scope and then calls InitDisplay, which points the target buffer at that
 * platform's video memory. The state behind DisplayModule() outlives a single test, so a test that
 * changes it depends on the fixture, or on its own last lines, to put it back. Pictures and
 * waiting times are read from the platform's records and its fake clock.
 */
#include "lib/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "lib/exit_report.h"
#include "lib/program_platform.h"
#include "tests/fake_platform.h"

namespace {

using Surface = std::vector<std::uint8_t>;

// A surface whose every byte differs from its neighbours', so a stray write shows.
Surface Numbered() {
  Surface surface(ScreenBytes);
  // The row number is added because 320 * 7 is 192 in eight bits: pixel (0,1) gets 2241, stored as
  // 193, against 0 for the pixel above it.
  for (int i = 0; i < ScreenBytes; ++i)
    surface[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + i / 320);
  return surface;
}

// The values wrap after 255. A block 320 wide that starts at 100 has 164 at the start of its
// second row, so rows taken in the wrong order show.
Surface Block(int width, int height, std::uint8_t first) {
  Surface block(static_cast<std::size_t>(width * height));
  std::iota(block.begin(), block.end(), first);
  return block;
}

class DisplayTest : public testing::Test {
 protected:
  void SetUp() override { InitDisplay(); }
  void TearDown() override { DisplayModule().XorMode = false; }
  // The platform must stay declared before the scope that refers to it: members are built in this
  // order and destroyed in reverse.
  FakePlatform platform;
  PlatformScope scope{platform};
};

TEST_F(DisplayTest, InitDisplaySetsTheStateButLeavesThePalette) {
  DisplayModule().XorMode = true;
  DisplayModule().TextFont = 0;
  DisplayModule().TargetBuffer = nullptr;
  // A value that InitDisplay must not touch. It is cleared again at the end, because the palette
  // would otherwise carry over into later tests.
  DisplayModule().DisplayPalette[7] = 42;
  InitDisplay();
  EXPECT_EQ(DisplayModule().TargetBuffer, platform.VideoMemory());
  EXPECT_FALSE(DisplayModule().XorMode);
  EXPECT_EQ(DisplayModule().TextFont, 1);
  EXPECT_EQ(DisplayModule().DisplayPalette[7], 42);
  DisplayModule().DisplayPalette.fill(0);
}

// Rectangles at the corners and across the whole width: exactly the
// rectangle changes, row after row from the block, and nothing else.
struct Rectangle {
  int X, Y, Width, Height;
};

class PutImageRectangles : public DisplayTest, public testing::WithParamInterface<Rectangle> {};

TEST_P(PutImageRectangles, FillsExactlyTheRectangle) {
  const Rectangle r = GetParam();
  const Surface before = Numbered();
  Surface surface = before;
  const Surface block = Block(r.Width, r.Height, 100);
  PutImage(block.data(), surface.data(), r.X, r.Y, r.Width, r.Height);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const bool inside = x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
      const std::size_t at = static_cast<std::size_t>(y * ScreenWidth + x);
      // Inside the rectangle the block is packed, without gaps between rows. For the rectangle at
      // 314,192 of 6 by 8, pixel 315,193 is block byte 1 * 6 + 1 = 7, which holds 107.
      const std::uint8_t expected =
          inside ? block[static_cast<std::size_t>((y - r.Y) * r.Width + (x - r.X))] : before[at];
      ASSERT_EQ(surface[at], expected) << "pixel " << x << "," << y;
    }
  }
  // And GetImage reads the same bytes back as a packed block.
  Surface readBack(block.size());
  GetImage(surface.data(), readBack.data(), r.X, r.Y, r.Width, r.Height);
  EXPECT_EQ(readBack, block);
}

// The first rectangle ends exactly at column 320 and row 200, and the last one is the final byte
// of the surface, so one pixel too many would run past the edge or the buffer.
INSTANTIATE_TEST_SUITE_P(Corners, PutImageRectangles,
                         testing::Values(Rectangle{314, 192, 6, 8}, Rectangle{0, 0, 6, 8}, Rectangle{0, 10, 320, 3},
                                         Rectangle{0, 0, 320, 200}, Rectangle{319, 199, 1, 1}));

TEST_F(DisplayTest, ExclusiveOrTwiceRestoresTheSurface) {
  const Surface before = Numbered();
  Surface surface = before;
  // The block holds 1 to 48 and no zero, so the first exclusive-or changes every pixel of the
  // rectangle.
  const Surface block = Block(6, 8, 1);
  DisplayModule().XorMode = true;
  PutImage(block.data(), surface.data(), 100, 50, 6, 8);
  EXPECT_NE(surface, before);
  EXPECT_EQ(surface[50 * 320 + 100], before[50 * 320 + 100] ^ 1);
  PutImage(block.data(), surface.data(), 100, 50, 6, 8);
  EXPECT_EQ(surface, before);
}

TEST_F(DisplayTest, GetImageWithExclusiveOrCombinesWithTheBlock) {
  const Surface surface = Numbered();
  // Here the block's old contents matter. For i = 5 the block holds 14 and pixel 11,21 holds 34,
  // so the result is 14 ^ 34 = 44.
  Surface block = Block(4, 2, 9);
  const Surface original = block;
  DisplayModule().XorMode = true;
  GetImage(surface.data(), block.data(), 10, 20, 4, 2);
  for (int i = 0; i < 8; ++i) {
    const std::size_t at = static_cast<std::size_t>((20 + i / 4) * 320 + 10 + i % 4);
    EXPECT_EQ(block[static_cast<std::size_t>(i)], original[static_cast<std::size_t>(i)] ^ surface[at]);
  }
}

TEST_F(DisplayTest, GetImageThenPutImageLeavesTheSurfaceUnchanged) {
  const Surface before = Numbered();
  Surface surface = before;
  Surface block(37 * 11);
  // 283 + 37 is 320 and 189 + 11 is 200, so this odd-sized rectangle fits exactly into the bottom
  // right corner.
  GetImage(surface.data(), block.data(), 283, 189, 37, 11);
  PutImage(block.data(), surface.data(), 283, 189, 37, 11);
  EXPECT_EQ(surface, before);
}

TEST_F(DisplayTest, ClearTargetOnAScreenBufferLeavesVideoMemoryAlone) {
  auto buffer = AllocateScreenBuffer();
  // The two fills differ from each other and from zero, so clearing the wrong memory, or both, is
  // noticed.
  buffer->fill(9);
  std::fill_n(platform.VideoMemory(), ScreenBytes, std::uint8_t{5});
  DisplayModule().TargetBuffer = buffer->data();
  ClearTarget();
  EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(
      std::all_of(platform.VideoMemory(), platform.VideoMemory() + ScreenBytes, [](std::uint8_t b) { return b == 5; }));
  EXPECT_TRUE(platform.shown.empty());
}

TEST_F(DisplayTest, CopyScreenMovesTheWholeSurfaceAndIsRecorded) {
  platform.SetVideoMode(GraphicsMode);
  const Surface picture = Numbered();
  CopyScreen(picture.data(), VideoMemory());
  ASSERT_EQ(platform.shown.size(), 1u);
  EXPECT_EQ(platform.shown[0].Pixels, picture);
  EXPECT_EQ(Surface(platform.VideoMemory(), platform.VideoMemory() + ScreenBytes), picture);
}

TEST_F(DisplayTest, LoadPaletteThenGetPaletteEntryGivesEveryEntryBack) {
  Palette palette;
  // The remainder keeps values within the six bits of the DAC. Entry 1 becomes 16, 21, 26, so
  // exchanged colours would not compare equal.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>((i * 5 + i / 3) % 64);
  LoadPalette(palette);
  for (int i = 0; i < 256; ++i) {
    // 99 is no six-bit value, so an output left unwritten cannot match.
    std::uint8_t red = 99, green = 99, blue = 99;
    GetPaletteEntry(i, red, green, blue);
    const std::size_t at = static_cast<std::size_t>(3 * i);
    ASSERT_EQ(red, palette[at]) << "entry " << i;
    ASSERT_EQ(green, palette[at + 1]) << "entry " << i;
    ASSERT_EQ(blue, palette[at + 2]) << "entry " << i;
  }
}

TEST_F(DisplayTest, OnlyTheLowEightBitsOfPaletteArgumentsCount) {
  SetPaletteEntry(-1, 63, 63, 63);
  EXPECT_EQ(platform.GetDacEntry(255), (Rgb{63, 63, 63}));
  // In eight bits these arguments are entry 4 with colours 10, 20 and 30; -256 + 30 is -226, whose
  // low byte is 30.
  SetPaletteEntry(256 + 4, 256 + 10, 512 + 20, -256 + 30);
  EXPECT_EQ(platform.GetDacEntry(4), (Rgb{10, 20, 30}));
  std::uint8_t red = 0, green = 0, blue = 0;
  GetPaletteEntry(-1, red, green, blue);
  EXPECT_EQ(red, 63);
}

TEST_F(DisplayTest, WaitRetraceDuringARetraceReturnsAtTheStartOfTheNextOne) {
  // Only a graphics mode makes the wait take time. From 3.1 periods the wait ends at 4, and from
  // exactly 5 it ends at 6, not at once.
  platform.SetVideoMode(GraphicsMode);
  // Mid-way through retrace 3, then exactly at the start of retrace 5.
  for (const std::int64_t now : {3 * RetracePeriodNs + RetracePeriodNs / 10, 5 * RetracePeriodNs}) {
    platform.clock.now = now;
    const std::int64_t started = now / RetracePeriodNs;
    WaitRetrace();
    EXPECT_EQ(platform.clock.now, (started + 1) * RetracePeriodNs);
  }
}

TEST_F(DisplayTest, WaitRetraceTakesAPendingBreak) {
  // A count of zero retraces is already reached, so the break is pending before the wait begins.
  platform.breakAtRetrace = 0;
  EXPECT_THROW(WaitRetrace(), ProgramHalt);
}

}  // namespace
