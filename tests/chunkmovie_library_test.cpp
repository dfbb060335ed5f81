// chunkmovie.h as a program outside the tools calls it: every answer of the
// header reader, the record decoder and the renderer at the edges of their
// buffers. Each buffer is exactly as long as the call is told, so a read or
// write past it shows under the sanitizers.
#include <chunkmovie.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Header(const std::string& signature, unsigned frames, std::uint8_t width, std::uint8_t height) {
  Bytes bytes(signature.begin(), signature.end());
  bytes.insert(bytes.end(),
               {static_cast<std::uint8_t>(frames & 0xFF), static_cast<std::uint8_t>(frames >> 8), width, height});
  return bytes;
}

TEST(ChunkmovieLibrary, AHeaderIsReadOrSaysWhyNot) {
  struct Case {
    const char* What;
    Bytes File;
    int Result;
    cm_header Read;
  };
  const Case cases[] = {
      {"a movie", Header("ChunkMovie", 0x1234, 80, 50), 0, {0x1234, 80, 50}},
      {"the largest", Header("ChunkMovie", 65535, 255, 255), 0, {65535, 255, 255}},
      {"no frames, no size", Header("ChunkMovie", 0, 0, 0), 0, {0, 0, 0}},
      {"one byte short", Bytes(13, 'C'), CM_E_SHORT, {7, 7, 7}},
      {"nothing", Bytes{}, CM_E_SHORT, {7, 7, 7}},
      {"another letter case", Header("chunkMovie", 1, 1, 1), CM_E_SIGNATURE, {7, 7, 7}},
      {"a signature of nine", Header("ChunkMovi", 1, 1, 1), CM_E_SHORT, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    cm_header header{7, 7, 7};  // left as it was unless the header is read
    EXPECT_EQ(cm_read_header(c.File.data(), c.File.size(), &header), c.Result) << c.What;
    EXPECT_EQ(header.frames, c.Read.frames) << c.What;
    EXPECT_EQ(header.width, c.Read.width) << c.What;
    EXPECT_EQ(header.height, c.Read.height) << c.What;
  }
}

TEST(ChunkmovieLibrary, AFileCutInsideAFrameHoldsTheFramesBeforeIt) {
  const cm_header header{3, 4, 2};  // frames of 8 bytes from offset 14
  EXPECT_EQ(cm_whole_frames(&header, 14 + 24), 3u);
  EXPECT_EQ(cm_whole_frames(&header, 14 + 23), 2u);    // the last frame is one byte short
  EXPECT_EQ(cm_whole_frames(&header, 14 + 1000), 3u);  // bytes after the last frame are not frames
  EXPECT_EQ(cm_whole_frames(&header, 14), 0u);
  EXPECT_EQ(cm_whole_frames(&header, 5), 0u);
  const cm_header empty{9, 0, 40};
  EXPECT_EQ(cm_whole_frames(&empty, 14), 9u);  // empty frames take no bytes
}

TEST(ChunkmovieLibrary, AFrameSizeWithoutAWholeGroupOrBeyondTheFormatHasNoRecords) {
  const Bytes record(64, 0);
  const int sizes[][2] = {{0, 8}, {8, 0}, {-1, -8}, {7, 1}, {2, 3}, {256, 1}, {1, 256}};
  for (const auto& size : sizes) {
    Bytes frame(64, 1);
    EXPECT_EQ(cm_pmv_decode(record.data(), record.size(), frame.data(), size[0], size[1]), CM_E_SIZE)
        << size[0] << "x" << size[1];
    EXPECT_EQ(cm_pmv_record_bytes(record.data(), record.size(), size[0], size[1]), CM_E_SIZE);
    EXPECT_EQ(frame, Bytes(64, 1));
  }
}

// A 5x4 frame (two groups and a tail of four) and a record that changes chunks 0, 7 and 15.
TEST(ChunkmovieLibrary, ARecordTooShortForItsMaskOrItsLevelsIsLeftForMoreBytes) {
  const Bytes record = {0x81, 0x01, 0x12, 0x30};
  const Bytes before = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  for (std::size_t available = 0; available < record.size(); ++available) {
    const Bytes cut(record.begin(), record.begin() + static_cast<long>(available));
    Bytes frame = before;
    EXPECT_EQ(cm_pmv_decode(cut.data(), cut.size(), frame.data(), 5, 4), 0) << available << " bytes";
    EXPECT_EQ(frame, before) << available << " bytes";
    EXPECT_EQ(cm_pmv_record_bytes(cut.data(), cut.size(), 5, 4), available < 2 ? 0 : 4);
  }
  Bytes frame = before;
  Bytes more = record;
  more.push_back(0xEE);  // the next record's first byte
  EXPECT_EQ(cm_pmv_decode(more.data(), more.size(), frame.data(), 5, 4), 4);
  const Bytes after = {1, 9, 9, 9, 9, 9, 9, 2, 9, 9, 9, 9, 9, 9, 9, 3, 9, 9, 9, 9};  // the tail stays
  EXPECT_EQ(frame, after);
}

TEST(ChunkmovieLibrary, TheLevelsOfWholeGroupsFollowOnFromAnyHalfByte) {
  // Group 0 changes chunk 0 alone, so group 1's eight levels start in a low half byte.
  const Bytes record = {0x80, 0xFF, 0xFF, 0x51, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10};
  Bytes frame(24, 0);
  ASSERT_EQ(cm_pmv_decode(record.data(), record.size(), frame.data(), 24, 1), long(record.size()));
  const Bytes after = {5, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1};
  EXPECT_EQ(frame, after);
}

// The screen as the pattern tables say pixel by pixel, with the pixels outside the movie left at 7.
std::vector<std::uint8_t> Expected(const Bytes& frame, int width, int height, const std::uint8_t* patterns,
                                   int fastRow) {
  std::vector<std::uint8_t> screen(CM_SCREEN_BYTES, 7);
  for (int y = 0; y < CM_SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < CM_SCREEN_WIDTH; ++x) {
      const bool drawn = x / 4 < width && y / 4 < height && (fastRow < 0 || y % 4 == fastRow % 4);
      if (!drawn) continue;
      const int level = frame[static_cast<std::size_t>(y / 4 * width + x / 4)] & 0x0F;
      screen[static_cast<std::size_t>(y * CM_SCREEN_WIDTH + x)] = patterns[16 * level + 4 * (y % 4) + x % 4];
    }
  }
  return screen;
}

TEST(ChunkmovieLibrary, RenderingDrawsTheMovieRectangleOnlyAndClipsAtTheScreenEdge) {
  struct Case {
    int Width, Height, Type, FastRow;
  };
  const Case cases[] = {
      {1, 1, CM_DITHER, -1}, {80, 50, CM_PIXEL, -1}, {255, 255, CM_DITHER, -1}, {81, 3, CM_PIXEL, 2},
      {3, 51, CM_DITHER, 0}, {10, 5, CM_PIXEL, 7},   {0, 50, CM_DITHER, -1},
  };
  for (const Case& c : cases) {
    Bytes frame(static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height));
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    std::vector<std::uint8_t> screen(CM_SCREEN_BYTES, 7);
    cm_render(frame.data(), c.Width, c.Height, c.Type, c.FastRow, screen.data());
    EXPECT_EQ(screen, Expected(frame, c.Width, c.Height, cm_patterns(c.Type), c.FastRow))
        << c.Width << "x" << c.Height << " type " << c.Type << " row " << c.FastRow;
  }
}

TEST(ChunkmovieLibrary, AnUnknownChunkTypeDrawsNothing) {
  EXPECT_EQ(cm_patterns(0), nullptr);
  EXPECT_EQ(cm_patterns(3), nullptr);
  const Bytes frame(4000, 15);
  std::vector<std::uint8_t> screen(CM_SCREEN_BYTES, 7);
  cm_render(frame.data(), 80, 50, 3, -1, screen.data());
  EXPECT_EQ(screen, std::vector<std::uint8_t>(CM_SCREEN_BYTES, 7));
}

TEST(ChunkmovieLibrary, AFrameStaysOneRetraceAndItsDelayTheLastOfAPassTheRepeatDelayToo) {
  EXPECT_EQ(cm_frame_retraces(0, 3, CM_FRAME_DELAY, CM_REPEAT_DELAY), 2u);
  EXPECT_EQ(cm_frame_retraces(2, 3, CM_FRAME_DELAY, CM_REPEAT_DELAY), 12u);
  EXPECT_EQ(cm_frame_retraces(0, 1, 0, 0), 1u);
  EXPECT_EQ(cm_frame_retraces(0, 1, 65535, 65535), 131071u);
}

}  // namespace
