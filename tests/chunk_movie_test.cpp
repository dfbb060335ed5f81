/*
 * Checks reading and writing of movie files against bytes built by the test helpers. For reading,
 * ReadWholeMovie opens a file, reads as many frames as the header announces and returns those it
 * got, even when an error ended the run early. Damaged files go through a table that pairs
 * contents with the expected exit code and console text. For writing, the finished file is
 * compared byte for byte with what MovieBytes builds. RunBody hands back each ending as a ToolRun,
 * so an error exit can be checked like a value.
 */
#include "lib/formats/chunk_movie.h"

#include <gtest/gtest.h>

#include <functional>

#include "lib/exit_report.h"
#include "tests/fake_platform.h"
#include "tests/test_files.h"

namespace {

// Opens a movie and reads every frame, as the readers do; returns the frames read.
std::vector<Bytes> ReadWholeMovie(const std::string& path, MovieHeader& header, ToolRun& ending) {
  // Lives outside the body, so the frames read before an error are still there to return.
  std::vector<Bytes> frames;
  ending = RunBody([&] {
    BinaryFile file = OpenChunkMovie(path, header);
    // The counter has to be wider than 16 bits: with a count of 65535 a 16-bit one would wrap to 0
    // and the loop would not end.
    for (unsigned f = 1; f <= header.FrameCount; ++f) {
      Bytes frame(header.FrameBytes());
      ReadChunkFrame(file, header, frame.data());
      frames.push_back(frame);
    }
    file.Close();
  });
  return frames;
}

TEST(ChunkMovie, ReadsTheHeaderFieldsAndFramesInOrder) {
  ScratchDir dir;
  // Six bytes for 3 x 2 pixels. The last one, 0xF0, shows that the upper four bits of a pixel are
  // kept.
  const Bytes first = {0, 1, 2, 3, 4, 5}, second = {15, 14, 13, 12, 11, 0xF0};
  Bytes bytes = MovieBytes(2, 3, 2, {first, second});
  bytes.insert(bytes.end(), {7, 7, 7});  // bytes after the last frame are never read
  WriteFile(dir.Path("m.cmv"), bytes);
  MovieHeader header;
  ToolRun ending;
  const std::vector<Bytes> frames = ReadWholeMovie(dir.Path("m.cmv"), header, ending);
  EXPECT_EQ(ending.ExitCode, 0);
  EXPECT_EQ(header.FrameCount, 2);
  EXPECT_EQ(header.XSize, 3);
  EXPECT_EQ(header.YSize, 2);
  EXPECT_EQ(frames, (std::vector<Bytes>{first, second}));
}

TEST(ChunkMovie, FrameCountIsLittleEndianAndUnsigned) {
  ScratchDir dir;
  WriteFile(dir.Path("m.cmv"), MovieBytes(0xFFFF, 0, 7, {}));  // empty frames: the loop runs 65535 times cheaply
  MovieHeader header;
  ToolRun ending;
  const std::vector<Bytes> frames = ReadWholeMovie(dir.Path("m.cmv"), header, ending);
  EXPECT_EQ(ending.ExitCode, 0);
  EXPECT_EQ(header.FrameCount, 65535);
  EXPECT_EQ(frames.size(), 65535u);
}

TEST(ChunkMovie, AFourteenByteMovieWithoutFramesOpens) {
  ScratchDir dir;
  // Ten bytes of signature, two of frame count and one for each size make 14. The sizes announce
  // 255 x 255 pixels, but with a count of 0 no frame is read and none is missed.
  WriteFile(dir.Path("m.cmv"), MovieBytes(0, 255, 255, {}));
  MovieHeader header;
  ToolRun ending;
  EXPECT_TRUE(ReadWholeMovie(dir.Path("m.cmv"), header, ending).empty());
  EXPECT_EQ(ending.ExitCode, 0);
  EXPECT_EQ(header.XSize, 255);
  EXPECT_EQ(header.YSize, 255);
}

struct BadMovieCase {
  std::string Name;
  Bytes Contents;
  int Code;
  std::string Console;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const BadMovieCase& c, std::ostream* out) { *out << c.Name; }

class BadMovie : public testing::TestWithParam<BadMovieCase> {};

TEST_P(BadMovie, EndsWithItsCode) {
  ScratchDir dir;
  WriteFile(dir.Path("m.cmv"), GetParam().Contents);
  MovieHeader header;
  ToolRun ending;
  // The frames are not looked at here, only the ending.
  ReadWholeMovie(dir.Path("m.cmv"), header, ending);
  EXPECT_EQ(ending.ExitCode, GetParam().Code);
  EXPECT_EQ(ending.Console, GetParam().Console);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Two 2 x 2 frames need 14 + 8 = 22 bytes and this gives 21: the first frame is whole, the second
// lacks its last byte.
Bytes OneByteShort() {
  Bytes bytes = MovieBytes(2, 2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  bytes.pop_back();
  return bytes;
}

const std::string ReadError = "\nError 100: Disk read error\n";
const std::string WrongType = "\nError: Invalid input file type\n\n";

// Code 100 means that the bytes ran out, 255 that ten bytes were read but are not the signature.
// "Hello" therefore gives 100, although its letters are wrong too.
INSTANTIATE_TEST_SUITE_P(
    Table, BadMovie,
    testing::Values(BadMovieCase{"empty", {}, 100, ReadError},
                    // Shorter than the signature: the read fails before any comparison.
                    BadMovieCase{"nine_bytes", Text("ChunkMovi"), 100, ReadError},
                    BadMovieCase{"short_wrong_signature", Text("Hello"), 100, ReadError},
                    BadMovieCase{"other_case", Text("chunkmovie\x01\x00\x01\x01"), 255, WrongType},
                    BadMovieCase{"last_letter", Text("ChunkMoviE\x01\x00\x01\x01"), 255, WrongType},
                    BadMovieCase{"ends_in_frame_count", Text("ChunkMovie\x01"), 100, ReadError},
                    BadMovieCase{"ends_before_y_size", Text("ChunkMovie\x01\x00\x01"), 100, ReadError},
                    BadMovieCase{"one_byte_short", OneByteShort(), 100, ReadError}));

TEST(ChunkMovie, AMissingMovieEndsWith32AndItsName) {
  MovieHeader header;
  ToolRun ending;
  // The message must repeat the path as it was given, capitals included.
  ReadWholeMovie("no/such/MOVIE.CMV", header, ending);
  EXPECT_EQ(ending.ExitCode, 32);
  EXPECT_EQ(ending.Console, "\nError 32: Error opening file (no/such/MOVIE.CMV)\n");
}

TEST(ChunkMovie, AFileOneByteShortGivesEveryFrameButTheLast) {
  ScratchDir dir;
  WriteFile(dir.Path("m.cmv"), OneByteShort());
  MovieHeader header;
  ToolRun ending;
  // The first frame survives the error because each frame is stored before the next is read.
  EXPECT_EQ(ReadWholeMovie(dir.Path("m.cmv"), header, ending), (std::vector<Bytes>{{1, 2, 3, 4}}));
  EXPECT_EQ(ending.ExitCode, 100);
}

TEST(ChunkMovie, CreateWritesTheHeaderThenTheFrames) {
  ScratchDir dir;
  const ToolRun ending = RunBody([&] {
    // The two bytes of 0x0102 differ, so a count written in the wrong order would not compare
    // equal. It announces 258 frames while one is written: the count is stored as given, not
    // worked out.
    const MovieHeader header{0x0102, 3, 1};
    BinaryFile file = CreateChunkMovie(dir.Path("new.cmv"), header);
    const std::uint8_t frame[3] = {1, 2, 3};
    WriteChunkFrame(file, header, frame);
    file.Close();
  });
  EXPECT_EQ(ending.ExitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path("new.cmv")), MovieBytes(0x0102, 3, 1, {{1, 2, 3}}));
}

TEST(ChunkMovie, AFrameCountLearntAtTheEndGoesIntoTheHeaderAndLaterFramesFollowTheLast) {
  ScratchDir dir;
  const ToolRun ending = RunBody([&] {
    const MovieHeader header{0, 2, 1};
    BinaryFile file = CreateChunkMovie(dir.Path("new.cmv"), header);
    const std::uint8_t first[2] = {1, 2}, second[2] = {3, 4};
    WriteChunkFrame(file, header, first);
    // The count sits at bytes 10 and 11. If the file position were left behind it, the second
    // frame would overwrite the sizes at 12 and 13 instead of following the first frame.
    RewriteFrameCount(file, 1);
    WriteChunkFrame(file, header, second);
    // Needs both bytes of the count: rewriting the low one alone would leave 2 instead of 0x0302.
    RewriteFrameCount(file, 0x0302);
    file.Close();
  });
  EXPECT_EQ(ending.ExitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path("new.cmv")), MovieBytes(0x0302, 2, 1, {{1, 2}, {3, 4}}));
}

TEST(ChunkMovie, CreateInAMissingDirectoryEndsWith32) {
  ScratchDir dir;
  // The scratch directory has no "missing" in it, so this also shows that creating a movie does
  // not make directories.
  const std::string name = dir.Path("missing/new.cmv");
  const ToolRun ending = RunBody([&] { CreateChunkMovie(name, MovieHeader{}); });
  EXPECT_EQ(ending.ExitCode, 32);
  EXPECT_EQ(ending.Console, "\nError 32: Error opening file (" + name + ")\n");
}

TEST(ChunkMovie, PrintMovieHeaderWritesThreeLines) {
  // Values at the limits: a count taken as signed 16-bit would print as -1, and the sizes must
  // come out as digits, not as characters.
  const ToolRun ending = RunBody([] { PrintMovieHeader(65535, 255, 0); });
  EXPECT_EQ(ending.Console, "Frames quantity: 65535\nX size: 255\nY size: 0\n\n");
}

}  // namespace
