/*
 * Tests the two 16-level chunk pattern tables as plain data, then the functions that draw chunks
 * from them into a screen-sized buffer. The drawing tests share a fixture whose buffer starts at
 * 0x55, a value neither table may contain, so a pixel left alone can be told from one drawn black
 * or white. Expected pixels are computed from the same tables, so a wrong table shows up in the
 * table tests and not in the drawing tests. RenderFrame and RenderFrameFast are also checked for
 * showing the buffer once through the fake platform; DrawFrame and DrawFrameRow are checked on the
 * buffer alone.
 */
#include "lib/look/chunk_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib/display.h"
#include "lib/program_platform.h"
#include "tests/fake_platform.h"

namespace {

constexpr std::uint8_t Untouched = 0x55;
constexpr std::uint8_t White = 0xFF;
constexpr std::uint8_t Black = 0x00;

int WhitePixels(const ChunkPatterns& table, int level) {
  int count = 0;
  // A level takes 16 bytes, four rows of four pixels, so level 6 is bytes 96 to 111. The
  // comparison adds 0 or 1.
  for (int i = 0; i < 16; ++i) count += table[16 * level + i] == White;
  return count;
}

// True when every white pixel of level - 1 is white in level too.
bool GrowsFromLevelBelow(const ChunkPatterns& table, int level) {
  for (int i = 0; i < 16; ++i) {
    // A pixel may turn from black to white between levels, but not back. The level must be at
    // least 1, or the index falls before the table.
    if (table[16 * (level - 1) + i] == White && table[16 * level + i] != White) return false;
  }
  return true;
}

TEST(ChunkPatterns, EveryByteIsBlackOrWhite) {
  for (const ChunkPatterns* table : {&DitherChunks, &PixelChunks}) {
    for (std::uint8_t byte : *table) EXPECT_TRUE(byte == Black || byte == White);
  }
}

TEST(ChunkPatterns, DitherLevelsAddOnePixelEachAndFifteenIsSolid) {
  EXPECT_EQ(WhitePixels(DitherChunks, 0), 0);
  for (int level = 1; level <= 14; ++level) {
    EXPECT_EQ(WhitePixels(DitherChunks, level), level) << "level " << level;
    EXPECT_TRUE(GrowsFromLevelBelow(DitherChunks, level)) << "level " << level;
  }
  // Level 15 stays out of the loop because it breaks the rule of one pixel per level: the count
  // goes from 14 straight to 16.
  EXPECT_EQ(WhitePixels(DitherChunks, 15), 16);
}

TEST(ChunkPatterns, PixelLevelsGrowFromTheCentreAndFifteenIsSolid) {
  EXPECT_EQ(WhitePixels(PixelChunks, 0), 0);
  for (int level = 1; level <= 14; ++level) {
    // This table starts with two pixels at level 1, so level n has n + 1, and level 14 has 15.
    EXPECT_EQ(WhitePixels(PixelChunks, level), level + 1) << "level " << level;
    EXPECT_TRUE(GrowsFromLevelBelow(PixelChunks, level)) << "level " << level;
  }
  EXPECT_EQ(WhitePixels(PixelChunks, 15), 16);
  // Level 1 is the two middle pixels of row 1.
  EXPECT_EQ(PixelChunks[16 + 5], White);
  EXPECT_EQ(PixelChunks[16 + 6], White);
}

TEST(ChunkPatterns, RowsReadLeftPixelFirst) {
  // Level 1 of the dither table is the top-left pixel alone.
  EXPECT_EQ(DitherChunks[16], White);
  EXPECT_EQ(WhitePixels(DitherChunks, 1), 1);
  // Level 6 of the pixel table has the rightmost pixel of row 0.
  EXPECT_EQ(PixelChunks[16 * 6 + 3], White);
  // The left pixel of the same row is black, so a table stored right pixel first would fail here.
  EXPECT_EQ(PixelChunks[16 * 6 + 0], Black);
}

// A renderer run on the fake platform, into a buffer that starts as Untouched.
class Renderer : public testing::Test {
 protected:
  Renderer() : scope_(platform), buffer(ScreenBytes, Untouched) {}

  // The sizes are narrowed to a byte, so 255 is the largest that arrives intact. The canvas points
  // into the buffer, so the buffer must not be resized while a canvas is in use.
  ChunkCanvas Canvas(int xSize, int ySize, const ChunkPatterns& table = DitherChunks) {
    return {static_cast<std::uint8_t>(xSize), static_cast<std::uint8_t>(ySize), &table, buffer.data()};
  }
  std::uint8_t Pixel(int x, int y) const { return buffer[y * ScreenWidth + x]; }

  // The pixel that chunk byte `chunk` gives at (x, y) inside its block.
  static std::uint8_t PatternPixel(const ChunkPatterns& table, std::uint8_t chunk, int x, int y) {
    // The low four bits choose the level. Chunk 0x17 at pixel (5, 2) reads 16 * 7 + 4 * 2 + 1 =
    // byte 121.
    return table[16 * (chunk % 16) + 4 * (y % 4) + x % 4];
  }

  void ExpectOneCopyOfTheBuffer() {
    // ASSERT leaves this helper before shown[0] is read from an empty list; the calling test goes
    // on.
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].Retrace, 1u);  // the retrace comes before the copy
    EXPECT_EQ(platform.shown[0].Pixels, buffer);
  }

  // Must stay declared before scope_, which is constructed from it: members are built in this
  // order and destroyed in reverse.
  FakePlatform platform;
  PlatformScope scope_;
  std::vector<std::uint8_t> buffer;
};

// Level is written out rather than computed from Chunk, so the test does not repeat the masking it
// checks.
struct SingleChunkCase {
  std::uint8_t Chunk;
  const ChunkPatterns* Table;
  int Level;
};

class RendererSingleChunk : public Renderer, public testing::WithParamInterface<SingleChunkCase> {};

TEST_P(RendererSingleChunk, DrawsTheLevelOfTheLowFourBitsInTheTopLeftBlockOnly) {
  const SingleChunkCase& c = GetParam();
  const std::uint8_t frame[1] = {c.Chunk};
  RenderFrame(Canvas(1, 1, *c.Table), frame);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const std::uint8_t expected = x < 4 && y < 4 ? (*c.Table)[16 * c.Level + 4 * y + x] : Untouched;
      ASSERT_EQ(Pixel(x, y), expected) << "pixel " << x << "," << y;
    }
  }
  ExpectOneCopyOfTheBuffer();
}

// 0x1F must draw like 15 and 0x10 like 0, because the high half of the byte is ignored. 17 is 0x11
// and so gives level 1.
INSTANTIATE_TEST_SUITE_P(BothTables, RendererSingleChunk,
                         testing::Values(SingleChunkCase{0x1F, &DitherChunks, 15},
                                         SingleChunkCase{0x10, &DitherChunks, 0},
                                         SingleChunkCase{0x1F, &PixelChunks, 15},
                                         SingleChunkCase{0x10, &PixelChunks, 0}, SingleChunkCase{17, &DitherChunks, 1},
                                         SingleChunkCase{0xF7, &PixelChunks, 7}, SingleChunkCase{15, &DitherChunks, 15},
                                         SingleChunkCase{0, &PixelChunks, 0}));

TEST_F(Renderer, LevelZeroIsBlackAndFifteenWhiteInBothTables) {
  for (const ChunkPatterns* table : {&DitherChunks, &PixelChunks}) {
    const std::uint8_t frame[2] = {0, 15};
    DrawFrame(Canvas(2, 1, *table), frame);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Pixel(x, y), Black);
        EXPECT_EQ(Pixel(4 + x, y), White);
      }
    }
  }
}

// Levels that differ from chunk to chunk, so a misplaced block shows.
std::vector<std::uint8_t> VariedFrame(int xSize, int ySize) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(xSize) * ySize);
  for (int cy = 0; cy < ySize; ++cy) {
    // Levels step by 7 across and by 3 down, modulo 16, so adjacent blocks differ. The cast keeps
    // the low four bits: chunk (79, 49) is 700, stored as 188, and both give level 12.
    for (int cx = 0; cx < xSize; ++cx) frame[cy * xSize + cx] = static_cast<std::uint8_t>(cx * 7 + cy * 3);
  }
  return frame;
}

TEST_F(Renderer, FullScreenMovieWritesEveryPixelFromItsChunkInStorageOrder) {
  const std::vector<std::uint8_t> frame = VariedFrame(80, 50);
  RenderFrame(Canvas(80, 50, PixelChunks), frame.data());
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // Chunks are stored row by row, so pixel (9, 6) belongs to chunk 1 * 80 + 2 = 82.
      ASSERT_EQ(Pixel(x, y), PatternPixel(PixelChunks, frame[(y / 4) * 80 + x / 4], x, y)) << x << "," << y;
    }
  }
  ExpectOneCopyOfTheBuffer();
}

TEST_F(Renderer, AMovieLargerThanTheScreenIsClipped) {
  const std::vector<std::uint8_t> frame = VariedFrame(100, 60);
  RenderFrame(Canvas(100, 60), frame.data());
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // The step from one chunk row to the next is the movie's 100, not the 80 that fit. Pixel row
      // 4 therefore starts at chunk 100.
      ASSERT_EQ(Pixel(x, y), PatternPixel(DitherChunks, frame[(y / 4) * 100 + x / 4], x, y)) << x << "," << y;
    }
  }
  ExpectOneCopyOfTheBuffer();
}

TEST_F(Renderer, AnEmptyFrameDrawsNothingButIsStillShown) {
  for (const auto& [xSize, ySize] : {std::pair{0, 5}, std::pair{5, 0}}) {
    const std::uint8_t frame[1] = {15};
    RenderFrame(Canvas(xSize, ySize), frame);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(ScreenBytes, Untouched));
  }
  // Both sizes run on the same fixture, so their copies add up to two.
  EXPECT_EQ(platform.shown.size(), 2u);
}

TEST_F(Renderer, FastRowTwoWritesOnlyPixelRowsTwoSixTen) {
  // Level 15 is white throughout, which makes the expected pixel depend on its row alone.
  const std::vector<std::uint8_t> frame(80 * 50, 15);
  RenderFrameFast(Canvas(80, 50), frame.data(), 2);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      ASSERT_EQ(Pixel(x, y), y % 4 == 2 ? White : Untouched) << x << "," << y;
    }
  }
  ExpectOneCopyOfTheBuffer();
}

TEST_F(Renderer, FastRowDrawsThatPatternRowOfEachChunkAndNothingElse) {
  const std::vector<std::uint8_t> frame = VariedFrame(10, 5);
  for (std::uint8_t row = 0; row < 4; ++row) {
    // Without the refill, the pixel rows drawn in the previous turn would still be there and fail
    // the check.
    std::fill(buffer.begin(), buffer.end(), Untouched);
    DrawFrameRow(Canvas(10, 5, PixelChunks), frame.data(), row);
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        const bool drawn = x < 40 && y < 20 && y % 4 == row;
        const std::uint8_t expected = drawn ? PatternPixel(PixelChunks, frame[(y / 4) * 10 + x / 4], x, y) : Untouched;
        ASSERT_EQ(Pixel(x, y), expected) << "row " << int{row} << " pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(Renderer, FourFastRowsMakeTheWholePicture) {
  const std::vector<std::uint8_t> frame = VariedFrame(80, 50);
  for (std::uint8_t row = 0; row < 4; ++row) DrawFrameRow(Canvas(80, 50), frame.data(), row);
  // Copied now, because DrawFrame draws over the same buffer.
  std::vector<std::uint8_t> fastBuffer = buffer;
  DrawFrame(Canvas(80, 50), frame.data());
  EXPECT_EQ(fastBuffer, buffer);
}

}  // namespace
