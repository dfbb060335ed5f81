/*
 * Runs the viewer in process, from its parameters to its exit code, on a fake platform that
 * records the console text, the video modes and each shown picture with its retrace number. A test
 * writes a movie into a scratch directory, sets the retrace at which a key or a break arrives,
 * calls Run and then reads the recordings. Time is counted in retraces, so delays can be checked
 * exactly, and the key has to be set before Run because it is what ends normal playing.
 * ViewerModule() is state that outlives Run; the tests read it to see which options took effect
 * and whether the screen and the frames were released.
 */
#include "viewer/chunkplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/test_files.h"

namespace {

constexpr std::uint8_t White = 0xFF;

// Compared with the console character by character, so the spelling here, "parametrs" included,
// has to match what the viewer prints.
const std::string UsageText =
    "Chunk movies viewer v1.0\n"
    "\n"
    "Usage: CHUNKPLAY <Movie_filename> [/D /B /T /F]\n"
    "Keys parametrs format:\n"
    "/D<Delay> - delay between two frames of movie (default 1)\n"
    "/B<Delay> - delay before repeat movie (default 10)\n"
    "/T<Chunk type> - chunk type to use\n"
    "Chunk types:\n"
    " 1 - dither chunk (default)\n"
    " 2 - pixel chunk\n"
    "/F - if this key is present, then fast output algorithm emulation will be used\n"
    "\n";

// Runs the viewer in process on movies in a scratch directory.
class ChunkPlay : public testing::Test {
 protected:
  // The frame count goes into the file separately from the frame bytes. A test can therefore
  // promise more frames than it supplies, or pass many small frames as one block. The file name is
  // fixed, so a test has one movie at a time.
  std::string Movie(std::uint16_t frameCount, std::uint8_t xSize, std::uint8_t ySize,
                    const std::vector<Bytes>& frames) {
    const std::string path = dir.Path("movie.cmv");
    WriteFile(path, MovieBytes(frameCount, xSize, ySize, frames));
    return path;
  }
  // A movie of `count` frames of one chunk each, frame i at level `level`.
  std::string OneChunkMovie(std::uint16_t count, std::uint8_t level = 15) {
    return Movie(count, 1, 1, std::vector<Bytes>(count, Bytes{level}));
  }
  int Run(const Arguments& arguments) {
    exitCode = RunChunkPlay(arguments, platform);
    return exitCode;
  }
  // Pictures shown between the start of playing and the key.
  const std::vector<ShownPicture>& Shown() const { return platform.shown; }
  // Checks that the viewer holds neither a screen buffer nor frames. The tests call it after
  // different endings: a key, the usage text, an error and a break.
  bool EverythingFreed() const { return !ViewerModule().Screen && !ViewerModule().Frames; }

  ScratchDir dir;
  FakePlatform platform;
  int exitCode = -1;
};

TEST_F(ChunkPlay, WithoutParametersPrintsTheUsageAndOpensNothing) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(platform.console, UsageText + "\n");
  EXPECT_TRUE(platform.modesSet.empty());
  EXPECT_TRUE(EverythingFreed());
}

TEST_F(ChunkPlay, LoadingTranscriptAndAKeyEndPlayingInTextMode) {
  const std::string movie = Movie(5, 2, 1, std::vector<Bytes>(5, Bytes{1, 2}));
  platform.keyAtRetrace = 3;
  EXPECT_EQ(Run({movie}), 0);
  EXPECT_EQ(platform.console,
            "Frames quantity: 5\nX size: 2\nY size: 1\n"
            "Preloading movie...  \b/\b-\b\\\b|\b/\bDone\n"
            "\n");
  EXPECT_EQ(platform.modesSet, (std::vector<std::uint8_t>{GraphicsMode, TextMode}));
  EXPECT_EQ(platform.screen.flushes, 1);  // the key is discarded, not read
  EXPECT_FALSE(platform.ranOutOfRetraces);
  EXPECT_TRUE(EverythingFreed());
}

TEST_F(ChunkPlay, AKeyDuringDrawingIsNoticedAtTheNextRetraceOfTheDelay) {
  // Frames are shown at retraces 1, 3, 5, ...; the key arrives with the second.
  const std::string movie = OneChunkMovie(4);
  platform.keyAtRetrace = 3;
  Run({movie});
  EXPECT_EQ(Shown().size(), 2u);
  // The second frame is shown at retrace 3, and its one retrace of delay is the fourth, where the
  // key is noticed. The third frame, due at retrace 5, is not shown.
  EXPECT_EQ(platform.RetraceCount(), 4u);
}

TEST_F(ChunkPlay, PlaysInBlackAndWhite) {
  // Two chunks side by side: level 1, and 0x1F, whose low four bits give level 15.
  const std::string movie = Movie(1, 2, 1, {Bytes{1, 0x1F}});
  platform.keyAtRetrace = 1;
  Run({movie, "/T2"});
  ASSERT_EQ(Shown().size(), 1u);
  const ShownPicture& picture = Shown()[0];
  // Pixel bytes 0xFF and 0 select palette entries 255 and 0. VGA colour components run from 0 to
  // 63, so the first is full white.
  EXPECT_EQ(picture.Colours[255], (Rgb{63, 63, 63}));
  EXPECT_EQ(picture.Colours[0], (Rgb{0, 0, 0}));
  // Level 1 of the pixel chunks: the middle two pixels of row 1; level 15 beside it is solid.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool white = x >= 4 || (y == 1 && (x == 1 || x == 2));
      EXPECT_EQ(picture.Pixels[y * ScreenWidth + x], white ? White : 0) << x << "," << y;
    }
  }
}

// Both counts include the retrace at which the frame itself is shown. The default delays of 1 and
// 10 thus give 1 + 1 = 2 between frames and 1 + 1 + 10 = 12 after the last.
struct DelayCase {
  std::vector<std::string> Options;
  std::uint64_t BetweenFrames;  // retraces from one shown frame to the next
  std::uint64_t AfterLastFrame;
};

class ChunkPlayDelays : public ChunkPlay, public testing::WithParamInterface<DelayCase> {};

TEST_P(ChunkPlayDelays, EachFrameStaysForItsDelayPlusOneAndTheLastForBothDelaysPlusOne) {
  const DelayCase& c = GetParam();
  Arguments arguments{OneChunkMovie(3)};
  arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
  // One pass of three frames takes twice BetweenFrames plus AfterLastFrame. With the defaults that
  // is 16 retraces, so the key comes at 33, together with the seventh picture.
  platform.keyAtRetrace = 2 * (2 * c.BetweenFrames + c.AfterLastFrame) + 1;  // into the third pass
  EXPECT_EQ(Run(arguments), 0);
  EXPECT_FALSE(platform.ranOutOfRetraces);
  ASSERT_GE(Shown().size(), 7u);
  EXPECT_EQ(Shown()[0].Retrace, 1u);
  for (std::size_t i = 1; i < 7; ++i) {
    // Pictures 3 and 6 each open a new pass, so the gap before them is the longer stay of the last
    // frame.
    const std::uint64_t expected = i % 3 == 0 ? c.AfterLastFrame : c.BetweenFrames;
    EXPECT_EQ(Shown()[i].Retrace - Shown()[i - 1].Retrace, expected) << "frame " << i;
  }
}

// /D3 with /B5 gives 1 + 3 = 4 and 1 + 3 + 5 = 9. An option that is left out keeps its default, so
// /d0 alone still waits the repeat delay: 1 + 0 + 10 = 11.
INSTANTIATE_TEST_SUITE_P(Options, ChunkPlayDelays,
                         testing::Values(DelayCase{{}, 2, 12}, DelayCase{{"/D3", "/B5"}, 4, 9},
                                         DelayCase{{"/d0"}, 1, 11}, DelayCase{{"/B0"}, 2, 2},
                                         DelayCase{{"/D0", "/B0"}, 1, 1}));

TEST_F(ChunkPlay, AnEmptyMovieShowsBlackAndWaitsTheRepeatDelayPerPass) {
  const std::string movie = Movie(0, 80, 50, {});
  // A pass without frames is just the repeat delay of 10 retraces, which puts retrace 25 inside
  // the third pass, 21 to 30.
  platform.keyAtRetrace = 25;
  EXPECT_EQ(Run({movie}), 0);
  EXPECT_EQ(platform.console, "Frames quantity: 0\nX size: 80\nY size: 50\nPreloading movie...  \bDone\n\n");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(platform.RetraceCount(), 25u);  // seen at the retrace it arrived with, in the third pass
  EXPECT_EQ(platform.modesSet, (std::vector<std::uint8_t>{GraphicsMode, TextMode}));
}

TEST_F(ChunkPlay, AnEmptyMovieWithoutRepeatDelayStillEndsOnAKey) {
  const std::string movie = Movie(0, 1, 1, {});
  platform.keyAtRetrace = 5;
  // With no frames and no repeat delay, nothing in a pass asks for a wait. The viewer must still
  // let retraces go by, or the key would not arrive and the loop would not end.
  EXPECT_EQ(Run({movie, "/B0"}), 0);
  EXPECT_FALSE(platform.ranOutOfRetraces);
  EXPECT_EQ(platform.RetraceCount(), 5u);
}

TEST_F(ChunkPlay, FramesWithoutChunksShowABlackScreen) {
  // A frame 0 chunks wide takes 0 * 9 = 0 bytes, so a file with no frame data is complete for two
  // frames.
  const std::string movie = Movie(2, 0, 9, {});
  platform.keyAtRetrace = 3;
  EXPECT_EQ(Run({movie}), 0);
  ASSERT_FALSE(Shown().empty());
  for (const ShownPicture& picture : Shown()) EXPECT_EQ(picture.Pixels, Bytes(ScreenBytes, 0));
}

// The pixel rows of the top-left chunk that are white.
std::vector<int> WhiteRows(const ShownPicture& picture) {
  std::vector<int> rows;
  for (int y = 0; y < 4; ++y) {
    // Looking at the leftmost pixel is enough for level 15, where the whole row is white. At lower
    // levels a row with white pixels further right would be missed.
    if (picture.Pixels[y * ScreenWidth] == White) rows.push_back(y);
  }
  return rows;
}

TEST_F(ChunkPlay, FastModeContinuesTheRowCycleAcrossPasses) {
  const std::string movie = OneChunkMovie(6);
  // Six frames of two retraces and the repeat delay of 10 make a pass of 22. The key at retrace 45
  // comes with the first frame of the third pass, the thirteenth picture.
  platform.keyAtRetrace = 2 * (6 * 2 + 10) + 1;
  Run({movie, "/Fast", "/D1"});
  ASSERT_GE(Shown().size(), 13u);
  // Each pass starts from a cleared buffer, so its first picture holds one row: the FastRow.
  EXPECT_EQ(WhiteRows(Shown()[0]), (std::vector<int>{0}));
  // The row moves on once per frame and is not reset between passes: 6 % 4 = 2 starts the second
  // pass, 12 % 4 = 0 the third.
  EXPECT_EQ(WhiteRows(Shown()[6]), (std::vector<int>{2}));
  EXPECT_EQ(WhiteRows(Shown()[12]), (std::vector<int>{0}));
  // After four frames every row of the chunk has been drawn.
  EXPECT_EQ(WhiteRows(Shown()[3]), (std::vector<int>{0, 1, 2, 3}));
}

struct OptionCase {
  std::vector<std::string> Options;
  std::uint16_t FrameDelay;
  std::uint16_t RepeatDelay;
  const ChunkPatterns* Table;
  bool Fast;
};

class ChunkPlayOptions : public ChunkPlay, public testing::WithParamInterface<OptionCase> {};

TEST_P(ChunkPlayOptions, SetTheViewerState) {
  const OptionCase& c = GetParam();
  Arguments arguments{OneChunkMovie(1)};
  arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
  platform.keyAtRetrace = 0;
  EXPECT_EQ(Run(arguments), 0);
  EXPECT_EQ(ViewerModule().FrameDelay, c.FrameDelay);
  EXPECT_EQ(ViewerModule().RepeatDelay, c.RepeatDelay);
  // Compares the pattern bytes, not the addresses of the tables.
  EXPECT_EQ(ViewerModule().ChunkTable, *c.Table);
  EXPECT_EQ(ViewerModule().FastOutput, c.Fast);
}

// Numbers are reduced to 16 bits, so /D-1 becomes 65535 and /D65537 becomes 1. Letters count in
// either case, and text after /F is ignored. The case without options fixes the defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkPlayOptions,
    testing::Values(
        OptionCase{{}, 1, 10, &DitherChunks, false}, OptionCase{{"/t2", "/d0", "/b$1E"}, 0, 30, &PixelChunks, false},
        OptionCase{{"/D-1"}, 65535, 10, &DitherChunks, false}, OptionCase{{"/D65537"}, 1, 10, &DitherChunks, false},
        OptionCase{{"/B+7", "/B$ff"}, 1, 255, &DitherChunks, false},  // the later one counts
        OptionCase{{"/T2", "/T1"}, 1, 10, &DitherChunks, false}, OptionCase{{"/f"}, 1, 10, &DitherChunks, true},
        OptionCase{{"/Fxyz", "/D2"}, 2, 10, &DitherChunks, true}, OptionCase{{"/Fast"}, 1, 10, &DitherChunks, true},
        // Hexadecimal values may use all 32 bits.
        OptionCase{{"/D$FFFFFFFF", "/b$FFFF0010"}, 65535, 16, &DitherChunks, false}));

class ChunkPlayInvalidOption : public ChunkPlay, public testing::WithParamInterface<std::string> {};

TEST_P(ChunkPlayInvalidOption, EndsWithCode255BeforeTheFileIsOpened) {
  const std::string& option = GetParam();
  // The file does not exist, and opening it would end with code 32. Code 255 therefore shows that
  // the options are checked first.
  EXPECT_EQ(Run({dir.Path("missing.cmv"), "/D7", option, "/B3"}), 255);
  EXPECT_EQ(platform.console, "\nError: Invalid parameter: " + option + "\n\n");
  EXPECT_EQ(ViewerModule().FrameDelay, 7);    // the option before it took effect
  EXPECT_EQ(ViewerModule().RepeatDelay, 10);  // the one after it was not looked at
  EXPECT_TRUE(platform.modesSet.empty());
  EXPECT_TRUE(EverythingFreed());
}

// The chunk type must be 1 or 2, and a number may have nothing after it. Decimal 2147483648 is one
// past the signed 32-bit range, although hexadecimal values of that size are accepted; $100000000
// needs a 33rd bit.
INSTANTIATE_TEST_SUITE_P(Table, ChunkPlayInvalidOption,
                         testing::Values("/D", "/D5x", "/T3", "/T0", "/X1", "/", "D5", "", "/B-", "/D$", "/D2147483648",
                                         "/D $", "/D$100000000"));

// Name becomes part of the test's name, so it may hold only letters, digits and underscores.
// ConsoleEnd is just the tail of the output, since the text before it depends on how far loading
// got.
struct FailureCase {
  std::string Name;
  Bytes File;
  int Code;
  std::string ConsoleEnd;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the file
// bytes, of which one case has more than 16000.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }

class ChunkPlayFailures : public ChunkPlay, public testing::WithParamInterface<FailureCase> {};

TEST_P(ChunkPlayFailures, EndInTextModeWithTheHookRun) {
  const FailureCase& c = GetParam();
  const std::string path = dir.Path("movie.cmv");
  WriteFile(path, c.File);
  EXPECT_EQ(Run({path, "/D2"}), c.Code);
  // Guards the subtraction below: with a shorter console the unsigned difference would wrap
  // around, and substr would throw.
  ASSERT_GE(platform.console.size(), c.ConsoleEnd.size());
  EXPECT_EQ(platform.console.substr(platform.console.size() - c.ConsoleEnd.size()), c.ConsoleEnd);
  // The screen is in text mode because it never left it: loading fails before graphics mode is
  // set.
  EXPECT_TRUE(platform.modesSet.empty());
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(EverythingFreed());
}

// Replaces just the start of a complete one-frame movie, so nothing but the signature can cause
// the failure. The signature must not be longer than that file.
Bytes WithSignature(std::string signature) {
  Bytes bytes = MovieBytes(1, 1, 1, {Bytes{1}});
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return bytes;
}

// EndsInsideAFrame has 6 of its 12 bytes, so the spinner steps once, for the first frame. In the
// last case 16380 frames load before the error; that is a multiple of the spinner's four
// characters, so it stops at |.
INSTANTIATE_TEST_SUITE_P(
    Files, ChunkPlayFailures,
    testing::Values(FailureCase{"WrongSignature", WithSignature("chunkmovie"), 255,
                                "\nError: Invalid input file type\n\n"},
                    FailureCase{"ShorterThanSignature", Bytes{'C', 'h', 'u'}, 100, "\nError 100: Disk read error\n"},
                    FailureCase{"EndsInsideAFrame", MovieBytes(3, 2, 2, {Bytes{1, 2, 3, 4}, Bytes{5, 6}}), 100,
                                "Preloading movie...  \b/\nError 100: Disk read error\n"},
                    FailureCase{"MoreThan16380Frames", MovieBytes(16381, 1, 1, {Bytes(16381, 3)}), 214,
                                "\b|\nError 214: Collection overflow error\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.Name; });

TEST_F(ChunkPlay, LargeFramesArriveInOrderAndPlayInOrder) {
  // 40 frames of 255 x 255 chunks, frame i with its number in binary in the first six chunks.
  std::vector<Bytes> frames(40, Bytes(255 * 255, 0));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Bit 0 goes into chunk 0: frame 5, binary 101, has chunks 0 and 2 white. Six bits count to
    // 63, enough for 40 frames.
    for (int bit = 0; bit < 6; ++bit) frames[i][bit] = (i >> bit) & 1 ? 15 : 0;
    frames[i][255] = 15;  // the first chunk of the second row
  }
  const std::string movie = Movie(40, 255, 255, frames);
  // With /D0 each frame takes one retrace, so the key comes with the fortieth and last frame.
  platform.keyAtRetrace = 40;
  EXPECT_EQ(Run({movie, "/D0"}), 0);
  EXPECT_EQ(platform.console,
            "Frames quantity: 40\nX size: 255\nY size: 255\nPreloading movie...  " + SpinnerTurns(40) + "\bDone\n\n");
  ASSERT_EQ(Shown().size(), 40u);
  for (std::size_t i = 0; i < Shown().size(); ++i) {
    const Bytes& pixels = Shown()[i].Pixels;
    for (int bit = 0; bit < 6; ++bit) {
      EXPECT_EQ(pixels[4 * bit], (i >> bit) & 1 ? White : 0) << "frame " << i << " bit " << bit;
    }
    // Pixel row 4 belongs to the second chunk row. It is white only if drawing steps by the
    // movie's 255 chunks; stepping by the 80 that fit would land on a black one.
    EXPECT_EQ(pixels[4 * ScreenWidth], White) << "frame " << i;
  }
}

TEST_F(ChunkPlay, AFileEndingLateInTheMovieLoadsEveryWholeFrameFirst) {
  // 300 full-screen frames promised, 299 and a half present.
  Bytes file = MovieBytes(300, 80, 50, {Bytes(299 * 4000 + 2000, 7)});
  const std::string path = dir.Path("short.cmv");
  WriteFile(path, file);
  EXPECT_EQ(Run({path}), 100);
  // A full frame is 4000 bytes and the last has 2000, so it gets no spinner step.
  EXPECT_EQ(platform.console, "Frames quantity: 300\nX size: 80\nY size: 50\nPreloading movie...  " +
                                  SpinnerTurns(299) + "\nError 100: Disk read error\n");
  EXPECT_TRUE(EverythingFreed());
}

TEST_F(ChunkPlay, AMissingFileEndsWithCode32AndItsName) {
  const std::string path = dir.Path("nothing.cmv");
  EXPECT_EQ(Run({path}), 32);
  EXPECT_EQ(platform.console, "\nError 32: Error opening file (" + path + ")\n");
  EXPECT_TRUE(EverythingFreed());
}

TEST_F(ChunkPlay, TheFirstParameterIsTheFileNameEvenWithASlash) {
  // In any later place this would be a valid option. Code 32 shows that it was opened as a file
  // instead.
  EXPECT_EQ(Run({"/D3"}), 32);
  EXPECT_EQ(platform.console, "\nError 32: Error opening file (/D3)\n");
}

TEST_F(ChunkPlay, SixteenThousandThreeHundredEightyFramesLoadAndPlay) {
  // The largest frame count that loads; the failing case of 16381 marks the other side of the
  // limit. At one byte per frame, a single block holds all the frames.
  const std::string movie = Movie(16380, 1, 1, {Bytes(16380, 15)});
  platform.keyAtRetrace = 1;
  EXPECT_EQ(Run({movie}), 0);
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(ChunkPlay, ABreakWhilePlayingEndsWithCode255InTextMode) {
  const std::string movie = OneChunkMovie(2);
  platform.breakAtRetrace = 7;
  EXPECT_EQ(Run({movie}), 255);
  EXPECT_TRUE(platform.console.ends_with("Done\n^C\n\nError: \n\n"));
  // Unlike the loading errors, a break comes after graphics mode was set, so the viewer has to
  // switch back.
  EXPECT_EQ(platform.GetVideoMode(), TextMode);
  EXPECT_TRUE(EverythingFreed());
}

}  // namespace
