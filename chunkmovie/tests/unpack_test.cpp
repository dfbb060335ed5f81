// chunkmovie unpack: deltapress's packed movies back into the movie, byte for
// byte in every chunk a PMV stores, checked against the packed frames worked
// out here from the original (tests/pmv_decoder.h), not by the reader itself.
#include <gtest/gtest.h>

#include "chunkmovie/tests/tool_files.h"
#include "packer/deltapress.h"
#include "tests/pmv_decoder.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A movie made by the benchmarks' own generator.
Bytes BenchMovie(const ScratchDir& dir, unsigned frames, unsigned width, unsigned height) {
  const std::string movie = dir.Path("bench.cmv");
  // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns Bytes.
  EXPECT_TRUE(RunShell(Quoted(CHUNKMOVIE_BINARY_DIR "/bin/make_movie") + " " + Quoted(movie) + " " +
                       std::to_string(frames) + " " + std::to_string(width) + " " + std::to_string(height)));
  return ReadFile(movie);
}

// The frames of a CMV file in memory.
std::vector<Bytes> FramesOf(const Bytes& movie) {
  const std::size_t frameBytes = std::size_t{movie[12]} * movie[13];
  // The header's count, low byte first, is an upper limit; the loop also stops at the last whole
  // frame in the file, so a short file gives fewer frames instead of a read past its end.
  const std::size_t count = movie[10] | movie[11] << 8;
  std::vector<Bytes> frames;
  for (std::size_t f = 0; f < count && 14 + (f + 1) * frameBytes <= movie.size(); ++f) {
    const auto start = movie.begin() + static_cast<std::ptrdiff_t>(14 + f * frameBytes);
    frames.emplace_back(start, start + static_cast<std::ptrdiff_t>(frameBytes));
  }
  return frames;
}

// One movie to pack and unpack. Packed must list the files deltapress makes, in playing order: two
// counts give three files, as the frames left over go into a last one. With 300 frames, 7 and 100
// leave 193 for bench03.pmv.
struct RoundTripCase {
  unsigned Frames, Width, Height;
  Arguments Counts;  // deltapress's frame counts per numbered file; none for one file
  std::vector<std::string> Packed;
};

// Packs a generated movie, unpacks the files and compares frame by frame with the original put
// through AsPacked, so chunks a packed file cannot hold are not expected back as they were.
TEST(Unpack, DeltapressThenUnpackGivesBackEveryStoredChunk) {
  const RoundTripCase cases[] = {
      {300, 80, 50, {}, {"bench.pmv"}},
      {300, 80, 50, {"7", "100"}, {"bench01.pmv", "bench02.pmv", "bench03.pmv"}},   // the frame before carries over
      {30, 255, 255, {"10", "10"}, {"bench01.pmv", "bench02.pmv", "bench03.pmv"}},  // the largest, one chunk unstored
      {20, 10, 3, {}, {"bench.pmv"}},                                               // six of 30 unstored
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " in " + std::to_string(c.Packed.size()) +
                 " files");
    // A fresh directory for each case: the cases use the same file names, and a file left by one
    // could hide a failure in the next.
    ScratchDir dir;
    const Bytes original = BenchMovie(dir, c.Frames, c.Width, c.Height);
    Arguments pack{dir.Path("bench.cmv")};
    pack.insert(pack.end(), c.Counts.begin(), c.Counts.end());
    ASSERT_EQ(RunTool(RunDeltaPress, pack).ExitCode, 0);
    Arguments unpack{"unpack", "--size", std::to_string(c.Width) + "x" + std::to_string(c.Height), "-o",
                     dir.Path("back.cmv")};
    // The order matters: a later file carries on from the last frame of the one before.
    for (const std::string& name : c.Packed) unpack.push_back(dir.Path(name));
    const CliRun run = RunCli(unpack);
    ASSERT_EQ(run.Code, 0) << run.Err;
    const Bytes back = ReadFile(dir.Path("back.cmv"));
    // The 14 header bytes hold the name, the frame count and the size, so the count is checked
    // here as well.
    ASSERT_TRUE(std::equal(original.begin(), original.begin() + 14, back.begin())) << "the same header";
    const std::vector<Bytes> originalFrames = FramesOf(original), backFrames = FramesOf(back);
    ASSERT_EQ(backFrames.size(), originalFrames.size());
    // Chunks that are not stored still take their place in the frames written, so the length
    // matches even for 10x3: 14 + 20 * 30 = 614 bytes.
    EXPECT_EQ(back.size(), original.size());
    for (std::size_t f = 0; f < backFrames.size(); ++f) {
      ASSERT_EQ(backFrames[f], AsPacked(originalFrames[f])) << "frame " << f + 1;
    }
    // The warning is due only when the chunks do not fill whole groups of eight: 80x50 is 4000 and
    // leaves 0, 255x255 is 65025 and leaves 1, 10x3 leaves 6.
    EXPECT_EQ(Contains(run.Err, "does not store the last"), c.Width * c.Height % 8 != 0) << run.Err;
  }
}

// 10x3 is 30 chunks, three groups of eight and 6 over; 8x3 is exactly three groups, so info has
// nothing to say about packing.
TEST(Unpack, InfoSaysWhichChunksAPackedMovieDoesNotKeep) {
  ScratchDir dir;
  WriteFile(dir.Path("odd.cmv"), MovieBytes(1, 10, 3, {Bytes(30, 1)}));
  WriteFile(dir.Path("even.cmv"), MovieBytes(1, 8, 3, {Bytes(24, 1)}));
  EXPECT_TRUE(Contains(RunCli({"info", dir.Path("odd.cmv")}).Out,
                       "packing:    a PMV file keeps 24 chunks of each frame; the last 6 come back from it"));
  EXPECT_FALSE(Contains(RunCli({"info", dir.Path("even.cmv")}).Out, "packing:"));
}

TEST(Unpack, AFileCutInsideARecordIsNamedWithItsFrameAndTheFramesBeforeAreKept) {
  ScratchDir dir;
  const Bytes original = BenchMovie(dir, 12, 16, 4);  // 64 chunks: records of 8 mask bytes
  ASSERT_EQ(RunTool(RunDeltaPress, {dir.Path("bench.cmv"), "5", "4"}).ExitCode, 0);  // 5, 4 and 3 frames
  Bytes second = ReadFile(dir.Path("bench02.pmv"));
  // The second file holds frames 6 to 9, so its fourth record is frame 9. The cut falls in the
  // levels, which come after the mask bytes.
  second.resize(second.size() - 1);  // the last record of the second file loses a byte
  WriteFile(dir.Path("bench02.pmv"), second);
  const CliRun run = RunCli({"unpack", dir.Path("bench01.pmv"), dir.Path("bench02.pmv"), dir.Path("bench03.pmv"),
                             "--size", "16x4", "-o", dir.Path("back.cmv")});
  EXPECT_EQ(run.Code, 255);
  EXPECT_EQ(run.Err, "chunkmovie: " + dir.Path("bench02.pmv") +
                         ": the file ends inside the levels of frame 9 (the 4th record of this file): not a whole "
                         "record for 16x4 frames (is --size right?); the 8 frames before it are in " +
                         dir.Path("back.cmv") + "\n");
  const std::vector<Bytes> originalFrames = FramesOf(original), backFrames = FramesOf(ReadFile(dir.Path("back.cmv")));
  // The whole third file adds nothing: output stops at the 8 frames before the break, five from
  // the first file and three from the second.
  ASSERT_EQ(backFrames.size(), 8u);
  for (std::size_t f = 0; f < 8; ++f) EXPECT_EQ(backFrames[f], AsPacked(originalFrames[f])) << "frame " << f + 1;
}

// Code 2 marks a command line that is refused, 255 a file that cannot be used. The last case names
// a good file first, so a missing second file must also leave no output.
TEST(Unpack, BadCommandLinesAndMissingFilesWriteNothing) {
  ScratchDir dir;
  WriteFile(dir.Path("a.pmv"), Bytes(10, 0));  // ten records of nothing changed for 8x8
  const std::string output = dir.Path("out.cmv");
  struct Case {
    Arguments Words;
    int Code;
    std::string Error;
  };
  const Case cases[] = {
      {{"unpack", dir.Path("a.pmv"), "-o", output}, 2, "no frame size given (--size WxH"},
      {{"unpack", dir.Path("a.pmv"), "--size", "80", "-o", output}, 2, "'--size' takes a size WxH in chunks"},
      {{"unpack", dir.Path("a.pmv"), "--size", "0x5", "-o", output}, 2, "each from 1 to 255, not '0x5'"},
      {{"unpack", dir.Path("a.pmv"), "--size", "256x1", "-o", output}, 2, "each from 1 to 255"},
      {{"unpack", dir.Path("a.pmv"), "--size", "7x1", "-o", output}, 2, "fewer than 8 chunks"},
      {{"unpack", dir.Path("a.pmv"), "--size", "8x1"}, 2, "no output given"},
      {{"unpack", "--size", "8x1", "-o", output}, 2, "no packed movie given"},
      {{"unpack", dir.Path("a.pmv"), dir.Path("b.pmv"), "--size", "8x1", "-o", output}, 255, "b.pmv: no such file"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.Words);
    EXPECT_EQ(run.Code, c.Code) << c.Error;
    EXPECT_TRUE(Contains(run.Err, c.Error)) << run.Err;
    // The cases share one output path, so this must hold after each of them, and the run that does
    // write the file comes last.
    EXPECT_FALSE(FileExists(output)) << c.Error;
  }
  // The same file, whole: ten frames of 0.
  ASSERT_EQ(RunCli({"unpack", dir.Path("a.pmv"), "--size", "8x1", "-o", output}).Code, 0);
  // At 8x1 one mask byte covers a whole frame, and a mask of 0 has no levels after it. The ten
  // bytes are therefore ten records, each repeating a picture that starts as all 0.
  EXPECT_EQ(ReadFile(output), MovieBytes(10, 8, 1, std::vector<Bytes>(10, Bytes(8, 0))));
}

TEST(Unpack, AChunkMovieGivenAsPackedIsNamedAsOneAndNothingIsWritten) {
  ScratchDir dir;
  WriteFile(dir.Path("movie.cmv"), MovieBytes(20, 8, 8, std::vector<Bytes>(20, Bytes(64, 5))));
  const std::string output = dir.Path("z.cmv");
  const CliRun run = RunCli({"unpack", dir.Path("movie.cmv"), "--size", "8x8", "-o", output});
  EXPECT_EQ(run.Code, 255);
  // The whole text is compared, so an extra warning or a second message fails the test too.
  EXPECT_EQ(run.Err, "chunkmovie: " + dir.Path("movie.cmv") +
                         ": is a chunk movie (CMV), not a packed movie (PMV): there is nothing to unpack\n");
  EXPECT_FALSE(FileExists(output));
}

TEST(Unpack, TellsWhatItWroteAndWarnsOfAnOutputNotNamedAsAMovie) {
  ScratchDir dir;
  WriteFile(dir.Path("a.pmv"), Bytes(10, 0));  // ten records of nothing changed for 8x1
  // The summary's numbers follow from the input: 10 * 2 + 10 = 30 retraces a pass, shown as 0.4 s,
  // and 14 + 10 * 8 = 94 bytes.
  const CliRun run = RunCli({"unpack", dir.Path("a.pmv"), "--size", "8x1", "-o", dir.Path("back.cmv")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  // Ten frames of two retraces and ten before the repeat; a header and ten frames of 8 bytes.
  EXPECT_EQ(run.Err, dir.Path("back.cmv") + ": 10 frames of 8x1 chunks, 0.4 s a pass at /D1 /B10, 94 bytes\n");
  EXPECT_EQ(RunCli({"unpack", dir.Path("a.pmv"), "--size", "8x1", "-q", "-o", dir.Path("back.cmv")}).Err, "");
  // A name that belongs to another kind of output is refused before anything is written, while an
  // unknown ending such as .dat only brings a warning and the movie is still made.
  const CliRun gif = RunCli({"unpack", dir.Path("a.pmv"), "--size", "8x1", "-o", dir.Path("back.gif")});
  EXPECT_EQ(gif.Code, 2);
  EXPECT_TRUE(Contains(gif.Err, "names a picture, a video or a web page, but a chunk movie is written here"))
      << gif.Err;
  EXPECT_FALSE(FileExists(dir.Path("back.gif")));
  const CliRun dat = RunCli({"unpack", dir.Path("a.pmv"), "--size", "8x1", "-o", dir.Path("back.dat")});
  EXPECT_EQ(dat.Code, 0);
  // Only the start is compared, which leaves room for further lines after the warning.
  EXPECT_TRUE(dat.Err.starts_with("chunkmovie: warning: " + dir.Path("back.dat") +
                                  ": a chunk movie is written under a name that does not end in .cmv\n"))
      << dat.Err;
}

}  // namespace
