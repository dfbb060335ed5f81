// A movie split into pictures and built again from them is the same movie, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "creator/frameforge.h"
#include "tests/test_files.h"
#include "unpacker/framesplit.h"

namespace {

struct MovieShape {
  std::uint16_t Frames;
  std::uint8_t XSize;
  std::uint8_t YSize;
};

class RoundTrip : public testing::TestWithParam<MovieShape> {};

TEST_P(RoundTrip, SplitThenForgeGivesBackTheSameMovie) {
  const MovieShape shape = GetParam();
  ScratchDir dir;
  std::vector<Bytes> frames;
  for (unsigned f = 0; f < shape.Frames; ++f) {
    Bytes frame(std::size_t{shape.XSize} * shape.YSize);
    // Levels stay within 0 to 15 and depend on chunk, row and frame: with 40 chunks a row, chunk
    // 41 of frame 1 gets (287 + 3 + 1) % 16 = 3. The step of 3 makes all frames of a shape differ,
    // so pictures put back in the wrong order would show.
    for (std::size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<std::uint8_t>((i * 7 + f * 3 + i / shape.XSize) % 16);
    frames.push_back(frame);
  }
  const Bytes movie = MovieBytes(shape.Frames, shape.XSize, shape.YSize, frames);
  WriteFile(dir.Path("movie.cmv"), movie);

  ASSERT_EQ(RunTool(RunFrameSplit, {dir.Path("movie.cmv"), dir.Path("PIC.PCX")}).ExitCode, 0);

  // One picture per line: PIC0.pcx ... with as many digits as the frame count needs.
  std::string list;
  // The width follows the frame count, not the last index: 12 frames are listed as PIC00.pcx to
  // PIC11.pcx.
  const int digits = shape.Frames < 10 ? 1 : shape.Frames < 100 ? 2 : shape.Frames < 1000 ? 3 : 4;
  for (unsigned f = 0; f < shape.Frames; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "PIC%0*u.pcx", digits, f);
    list += dir.Path(name) + "\n";
  }
  WriteTextFile(dir.Path("list.dat"), list);

  const ToolRun forge = RunTool(RunFrameForge, {dir.Path("list.dat"), dir.Path("again.cmv")});
  ASSERT_EQ(forge.ExitCode, 0) << forge.Console;
  EXPECT_EQ(ReadFile(dir.Path("again.cmv")), movie);
}

// Covers a single chunk, a movie whose picture numbers need two digits, the largest XSize its byte
// can hold, and a frame of 75 * 3 = 225 chunks, which is no multiple of eight.
INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip,
                         testing::Values(MovieShape{1, 1, 1}, MovieShape{12, 40, 25}, MovieShape{3, 255, 190},
                                         MovieShape{5, 75, 3}));

}  // namespace
