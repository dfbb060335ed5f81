// chunkmovie info on chunk movies.
#include <gtest/gtest.h>
#include <unistd.h>

#include "chunkmovie/tests/tool_files.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MovieInfo, ReportsASoundMovie) {
  ScratchDir dir;
  const std::string name = dir.Path("two.cmv");
  // Two 3x2 frames: level 0 four times, 15 six times, 7 twice.
  WriteFile(name, MovieBytes(2, 3, 2, {{0, 0, 15, 15, 15, 7}, {0, 0, 15, 15, 15, 7}}));
  const CliRun run = RunCli({"info", name});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(run.Out.starts_with(name + ": chunk movie\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "size:       3x2 chunks\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "frames:     2, complete\n")) << run.Out;
  // A 14-byte header and two frames of six chunks, a byte a chunk: 14 + 2 x 6 = 26.
  EXPECT_TRUE(Contains(run.Out, "bytes:      26 (")) << run.Out;
  // Two frames of two retraces and ten before the repeat: 14 / 70.086 s.
  EXPECT_TRUE(Contains(run.Out, "play time:  0.2 s a pass at /D1 /B10, chunkplay's defaults\n")) << run.Out;
  // Shares are of the 12 chunks in both frames: 4 / 12, 2 / 12 and 6 / 12. The bars keep that
  // proportion, rounded: with 20 marks for 50.0%, 33.3% comes to 13.3 and 16.7% to 6.7, drawn as
  // 13 and 7.
  EXPECT_TRUE(Contains(run.Out, "  0   33.3%  #############\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "  7   16.7%  #######\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, " 15   50.0%  ####################\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "  1    0.0%  \n")) << "levels between the lowest and highest are listed";
}

TEST(MovieInfo, PlayTimeOfALongMovie) {
  ScratchDir dir;
  const std::string name = dir.Path("long.cmv");
  // At this length the ten retraces before the repeat change the printed digit: 2112 / 70.086 is
  // 30.13 s, while 2102 / 70.086 would be 29.99 s and print as 30.0.
  WriteFile(name, MovieBytes(1051, 1, 1, std::vector<Bytes>(1051, Bytes{3})));
  // (1051 x 2 + 10) retraces at 70.086 Hz.
  EXPECT_TRUE(Contains(RunCli({"info", name}).Out, "play time:  30.1 s a pass"));
}

TEST(MovieInfo, MoreFramesThanChunkplayHoldsAreWarnedAbout) {
  ScratchDir dir;
  // One count at the limit and one just over it. Going over is only a warning, so both runs must
  // exit with 0.
  for (const std::uint16_t frames : {16380, 16381}) {
    const std::string name = dir.Path("long.cmv");
    WriteFile(name, MovieBytes(frames, 1, 1, std::vector<Bytes>(frames, Bytes{3})));
    const CliRun run = RunCli({"info", name});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, frames == 16380 ? ""
                                       : "chunkmovie: warning: " + name +
                                             ": 16381 frames, more than the 16380 chunkplay holds: it will not play "
                                             "this movie (error 214); export and info still take it\n");
  }
}

TEST(MovieInfo, BadMoviesAreNamedWithTheirFault) {
  ScratchDir dir;
  Bytes cut = MovieBytes(3, 2, 2, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
  // One byte short of 14 + 3 x 4 = 26 leaves two whole frames and three bytes of the third.
  cut.resize(cut.size() - 1);
  const struct {
    std::string Name;
    Bytes Content;
    std::string Out;  // a part of the report; empty when there is none
    std::string Err;
  } cases[] = {
      {"cut.cmv", cut, "frames:     3 in the header, 2 whole in the file (incomplete)",
       "cut.cmv: incomplete movie: holds 2 of its 3 frames (was it cut short?)\n"},
      {"header.cmv", Bytes{'C', 'h', 'u', 'n', 'k', 'M', 'o', 'v', 'i', 'e', 1}, "",
       "header.cmv: too short for a movie header (11 bytes)\n"},
      {"empty.cmv", MovieBytes(4, 0, 9, {}), "size:       0x9 chunks",
       "empty.cmv: frames of no chunks (a size of 0)\n"},
      {"text.txt", Bytes{'h', 'e', 'l', 'l', 'o'}, "", "text.txt: not a chunk movie"},
  };
  for (const auto& c : cases) {
    const std::string name = dir.Path(c.Name);
    WriteFile(name, c.Content);
    const CliRun run = RunCli({"info", name});
    EXPECT_EQ(run.Code, 255) << c.Name;
    // Err in the table starts with the bare file name, so dir.Path puts the folder in front of the
    // whole message. Only the beginning is compared, which lets the text.txt entry stop short of
    // the line's end.
    EXPECT_TRUE(run.Err.starts_with("chunkmovie: " + dir.Path(c.Err))) << run.Err;
    if (!c.Out.empty()) {
      EXPECT_TRUE(Contains(run.Out, c.Out)) << run.Out;
    }
  }
}

TEST(MovieInfo, APipeIsRefusedRatherThanMisread) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const Bytes movie = MovieBytes(1, 2, 1, {{4, 5}});
  // Sixteen bytes fit in the pipe's buffer, so the write returns with no reader yet. Closing this
  // end afterwards means that a program that did read the pipe would meet its end instead of
  // waiting forever.
  ASSERT_EQ(::write(ends[1], movie.data(), movie.size()), static_cast<ssize_t>(movie.size()));
  ::close(ends[1]);
  // The path names the descriptor by its number, so the read end has to stay open until the run is
  // over.
  const std::string name = "/dev/fd/" + std::to_string(ends[0]);
  const CliRun run = RunCli({"info", name});
  ::close(ends[0]);
  EXPECT_EQ(run.Code, 255);
  EXPECT_EQ(run.Out, "") << "no report of what was not read";
  EXPECT_TRUE(Contains(run.Err, name + ": not a regular file")) << run.Err;
}

TEST(MovieInfo, BytesAfterTheLastFrameAreNotAFault) {
  ScratchDir dir;
  const std::string name = dir.Path("extra.cmv");
  Bytes bytes = MovieBytes(1, 2, 1, {{4, 5}});
  // The header still says one frame, so the movie is 14 + 2 bytes and these three only add to the
  // file size: 19.
  bytes.insert(bytes.end(), {0, 0, 0});
  WriteFile(name, bytes);
  const CliRun run = RunCli({"info", name});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Contains(run.Out,
                       "bytes:      19 (a 14-byte header and 1 frame of 2), 3 more after the last frame "
                       "(never read)"))
      << run.Out;
}

TEST(MovieInfo, EveryFileIsReportedAndOneBadFileFailsTheRun) {
  ScratchDir dir;
  WriteFile(dir.Path("good.cmv"), MovieBytes(1, 1, 1, {{1}}));
  // The missing file comes first, so the report on good.cmv shows that a failure does not stop the
  // files after it.
  const CliRun run = RunCli({"info", dir.Path("missing.cmv"), dir.Path("good.cmv"), dir.Path("folder/")});
  EXPECT_EQ(run.Code, 255);
  EXPECT_TRUE(Contains(run.Out, dir.Path("good.cmv") + ": chunk movie")) << run.Out;
  EXPECT_TRUE(Contains(run.Err, "chunkmovie: " + dir.Path("missing.cmv") + ": no such file\n")) << run.Err;
}

TEST(MovieInfo, QuietKeepsOnlyTheErrors) {
  ScratchDir dir;
  WriteFile(dir.Path("good.cmv"), MovieBytes(1, 1, 1, {{1}}));
  const CliRun good = RunCli({"info", "-q", dir.Path("good.cmv")});
  EXPECT_EQ(good.Code, 0);
  // Joining the two streams checks both for silence at once.
  EXPECT_EQ(good.Out + good.Err, "");
  const CliRun bad = RunCli({"info", "--quiet", dir.Path("none.cmv")});
  EXPECT_EQ(bad.Code, 255);
  EXPECT_EQ(bad.Out, "");
  EXPECT_EQ(bad.Err, "chunkmovie: " + dir.Path("none.cmv") + ": no such file\n");
}

TEST(MovieInfo, AFolderIsNotAMovie) {
  ScratchDir dir;
  const CliRun run = RunCli({"info", dir.Root().string()});
  EXPECT_EQ(run.Code, 255);
  EXPECT_EQ(run.Err, "chunkmovie: " + dir.Root().string() + ": is a folder, not a file\n");
}

}  // namespace
