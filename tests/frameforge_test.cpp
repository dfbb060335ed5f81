/*
 * Runs RunFrameForge in-process on lists of PCX pictures and checks the exit code, the console
 * text and the bytes of the movie. A test writes its pictures into the fixture's scratch
 * directory, then list.dat with their paths, then calls Run, and compares the movie with one that
 * MovieBytes builds from the same pixels. The expected texts follow the tool's order: options,
 * data file, a first pass over the pictures, and only then the output file. That order is why
 * several failing cases also check that no movie exists.
 */
#include "creator/frameforge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/fake_platform.h"
#include "tests/pcx_pictures.h"
#include "tests/test_files.h"

namespace {

// Picture k's pixel at (x, y): levels that differ from picture to picture.
std::uint8_t PatternPixel(int k, int x, int y) { return static_cast<std::uint8_t>((x + 3 * y + 5 * k) % 16); }

Bytes PatternPixels(int k, int width, int height) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(PatternPixel(k, x, y));
  }
  return pixels;
}

// The top-left width x height pixels of a picture that is at least that large.
Bytes Cut(const Bytes& pixels, int pictureWidth, int width, int height) {
  Bytes frame;
  for (int y = 0; y < height; ++y) {
    // Source rows are pictureWidth apart, not width: cutting 12 x 8 from a 40 x 30 picture starts
    // row 7 at 280 and yields 96 bytes in all.
    const auto row = pixels.begin() + y * pictureWidth;
    frame.insert(frame.end(), row, row + width);
  }
  return frame;
}

// "p0.pcx", "p1.pcx", ... (built by appending: g++ 12 warns wrongly about "p" + std::to_string(k)).
std::string PatternName(int k) {
  std::string name = "p";
  // One character holds the number, so k must stay in 0 to 9.
  name += static_cast<char>('0' + k);
  name += ".pcx";
  return name;
}

class FrameForgeTest : public testing::Test {
 protected:
  std::string Picture(const std::string& name, const Bytes& pixels, int width, int height) {
    return PictureFile(name, PcxFileBytes(PlainPcx(pixels, width, height)));
  }
  std::string PictureFile(const std::string& name, const Bytes& bytes) {
    WriteFile(dir.Path(name), bytes);
    return dir.Path(name);
  }
  void DataFile(const std::string& text) { WriteTextFile(DataName(), text); }
  std::string DataName() const { return dir.Path("list.dat"); }
  std::string OutputName() const { return dir.Path("movie.cmv"); }

  // Runs the tool on list.dat and movie.cmv with the given options.
  ToolRun Run(const Arguments& options = {}) {
    Arguments arguments = {DataName(), OutputName()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunArguments(arguments);
  }
  ToolRun RunArguments(const Arguments& arguments) {
    FakePlatform platform;
    const ToolRun run = RunTool(RunFrameForge, arguments, platform);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a ToolRun.
    EXPECT_TRUE(platform.modesSet.empty()) << "the tool never changes the video mode";
    return run;
  }
  Bytes Movie() const { return ReadFile(OutputName()); }

  // Three 40 x 30 pictures of the pattern, named one per line.
  void ThreePictures() {
    std::string list;
    for (int k = 0; k < 3; ++k) list += Picture(PatternName(k), PatternPixels(k, 40, 30), 40, 30) + "\r\n";
    DataFile(list);
  }
  Bytes ThreePictureMovie(int width, int height) const {
    std::vector<Bytes> frames;
    for (int k = 0; k < 3; ++k) frames.push_back(Cut(PatternPixels(k, 40, 30), 40, width, height));
    return MovieBytes(3, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), frames);
  }

  ScratchDir dir;
};

TEST_F(FrameForgeTest, WithoutParametersPrintsTheUsage) {
  const ToolRun run = RunArguments({});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console,
            "Chunk movies creater v1.0\n"
            "\n"
            "Usage: FRAMEFORGE <Data_filename> <Output_filename> [/X<X size> /Y<Y size>]\n"
            "In the data file must be specified filenames of all frames\n"
            "of chunk movie.\n"
            "Each frame must be a 256 color PCX file with no more then\n"
            "16 used colors (only with numbers 0..15)\n"
            "\n"
            "\n");
}

// The first pass writes one spinner character per picture, each followed by a backspace, so three
// pictures leave |, / and - in the console. The second pass starts each progress text with a
// carriage return, which puts it over the previous one, and ends the line once after the last
// frame.
TEST_F(FrameForgeTest, ThreePicturesGiveTheSixLineTranscriptAndTheMovie) {
  ThreePictures();
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console,
            "Analizing datafile...|\b/\b-\bDone!\n"
            "Frames quantity: 3\n"
            "X size: 40\n"
            "Y size: 30\n"
            "Creating movie...\n"
            "\rProcessing frame: 1 of 3\rProcessing frame: 2 of 3\rProcessing frame: 3 of 3"
            "\n");
  EXPECT_EQ(Movie(), ThreePictureMovie(40, 30));
}

TEST_F(FrameForgeTest, OneNameWritesTheProgressLineOnce) {
  DataFile(Picture("one.pcx", PatternPixels(0, 4, 3), 4, 3));
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console,
            "Analizing datafile...|\bDone!\nFrames quantity: 1\nX size: 4\nY size: 3\nCreating movie...\n"
            "\rProcessing frame: 1 of 1\n");
}

struct SizeCase {
  Arguments Options;
  int XSize;
  int YSize;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case with it instead of
// dumping the struct's bytes.
void PrintTo(const SizeCase& c, std::ostream* out) {
  for (const std::string& option : c.Options) *out << option << ' ';
}

class MovieSizeOptions : public FrameForgeTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(MovieSizeOptions, FixTheSizeOrLeaveItToThePictures) {
  ThreePictures();
  const ToolRun run = Run(GetParam().Options);
  EXPECT_EQ(run.ExitCode, 0) << run.Console;
  EXPECT_EQ(Movie(), ThreePictureMovie(GetParam().XSize, GetParam().YSize));
}

// A size counts when both sides are given and neither is zero, so /X12 alone and /X0 /Y8 fall back
// to 40 x 30. The last of repeated options wins, giving 20 for /X12 /X20. A dollar sign marks
// hexadecimal, $10 being 16 and $1e being 30. The results fit values cut to their low 16 bits:
// $10000 becomes 0 and counts as not given, $FFFF000C becomes 12.
INSTANTIATE_TEST_SUITE_P(OptionTable, MovieSizeOptions,
                         testing::Values(SizeCase{{"/x12", "/y8"}, 12, 8}, SizeCase{{"/X12"}, 40, 30},
                                         SizeCase{{"/X0", "/Y8"}, 40, 30}, SizeCase{{"/X12", "/X20", "/Y8"}, 20, 8},
                                         SizeCase{{"/X$10", "/Y+7"}, 16, 7}, SizeCase{{"/Y$1e", "/X 3"}, 3, 30},
                                         SizeCase{{"/X$10000", "/Y5"}, 40, 30},
                                         SizeCase{{"/X$FFFF000C", "/y$FFFFFFFF", "/Y$FFFF0008"}, 12, 8}));

struct InvalidCase {
  Arguments Options;
  std::string Reported;
};

void PrintTo(const InvalidCase& c, std::ostream* out) {
  for (const std::string& option : c.Options) *out << option << ' ';
}

class InvalidOptions : public FrameForgeTest, public testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidOptions, EndWith255BeforeTheDataFileIsOpened) {
  // No data file exists: the options are examined first.
  const ToolRun run = Run(GetParam().Options);
  EXPECT_EQ(run.ExitCode, 255);
  // The error comes first, with no text about analysing the data file, and the code is 255, not
  // the 32 of a data file that cannot be opened.
  EXPECT_EQ(run.Console, "\nError: Invalid parameter: " + GetParam().Reported + "\n\n");
  EXPECT_FALSE(FileExists(OutputName()));
}

// Malformed options are reported in command-line order, so /X5a comes before /Z5. The range is
// tested on the final values: /X300 is replaced by /X9, which leaves /Y300 as the one refused.
INSTANTIATE_TEST_SUITE_P(
    OptionTable, InvalidOptions,
    testing::Values(InvalidCase{{"/Z5"}, "/Z5"}, InvalidCase{{"/X"}, "/X"}, InvalidCase{{"/X5a"}, "/X5a"},
                    InvalidCase{{"X5"}, "X5"}, InvalidCase{{"/"}, "/"}, InvalidCase{{"/X5", "/Y"}, "/Y"},
                    InvalidCase{{"/X5a", "/Z5"}, "/X5a"}, InvalidCase{{"/X99999999999"}, "/X99999999999"},
                    // A fixed size must fit the header (255 wide) and the screen it is cut from (200 high).
                    InvalidCase{{"/X256", "/Y8"}, "/X256"}, InvalidCase{{"/X-1", "/Y8"}, "/X-1"},
                    InvalidCase{{"/X8", "/Y201"}, "/Y201"}, InvalidCase{{"/X300", "/X9", "/Y300"}, "/Y300"}));

// Level 16 tells this rule apart from clamping, and level 255 from keeping the low four bits: both
// of those would give 15 where 0 is expected.
TEST_F(FrameForgeTest, LevelsAboveFifteenBecomeZero) {
  DataFile(Picture("levels.pcx", Bytes{0, 15, 16, 192, 255, 7}, 6, 1));
  ASSERT_EQ(Run().ExitCode, 0);
  EXPECT_EQ(Movie(), MovieBytes(1, 6, 1, {Bytes{0, 15, 0, 0, 0, 7}}));
}

// With a fixed size the pictures may differ in size, and frames are cut from a screen that is not
// cleared between pictures. The 10 x 10 picture covers only a corner of the 40 x 30 one, so the
// rest of the second frame still shows level 5.
TEST_F(FrameForgeTest, FixedSizeLargerThanAPictureKeepsWhatTheScreenHeld) {
  const std::string big = Picture("big.pcx", FilledPixels(40, 30, 5), 40, 30);
  const std::string small = Picture("small.pcx", FilledPixels(10, 10, 7), 10, 10);
  DataFile(big + "\n" + small + "\n");
  ASSERT_EQ(Run({"/X50", "/Y40"}).ExitCode, 0);

  Bytes first(50 * 40, 0);  // the screen starts cleared
  for (int y = 0; y < 30; ++y) std::fill_n(first.begin() + y * 50, 40, 5);
  Bytes second = first;
  for (int y = 0; y < 10; ++y) std::fill_n(second.begin() + y * 50, 10, 7);
  EXPECT_EQ(Movie(), MovieBytes(2, 50, 40, {first, second}));
}

// Without a fixed size the first picture sets it, and one extra row in the second is enough for a
// refusal. The single spinner character belongs to the accepted first picture.
TEST_F(FrameForgeTest, APictureOfAnotherSizeStopsTheFirstPass) {
  const std::string first = Picture("first.pcx", PatternPixels(0, 40, 30), 40, 30);
  const std::string other = Picture("other.pcx", PatternPixels(1, 40, 31), 40, 31);
  DataFile(first + "\r\n" + other + "\r\n");
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, "Analizing datafile...|\nError: Invalid PCX size (" + other + ")\n\n");
  EXPECT_FALSE(FileExists(OutputName()));
}

TEST_F(FrameForgeTest, AFirstPictureTooWideOrEmptyForAMovieIsRefused) {
  for (const std::uint16_t xmax : {std::uint16_t{255}, std::uint16_t{65535}}) {
    PcxPicture picture = PlainPcx(FilledPixels(256, 2, 1), 256, 2);
    // The width is Xmax + 1 in 16 bits when Xmin is 0, so 65535 wraps to 0. The movie header keeps
    // the width in one byte, which ends at 255.
    picture.Xmax = xmax;  // 256 pixels wide, or 0
    DataFile(PictureFile("wide.pcx", PcxFileBytes(picture)));
    const ToolRun run = Run();
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_EQ(run.Console, "Analizing datafile...\nError: Invalid PCX size (" + dir.Path("wide.pcx") + ")\n\n");
    EXPECT_FALSE(FileExists(OutputName()));
  }
}

class DataFileLines : public FrameForgeTest, public testing::WithParamInterface<std::string> {};

// In each text, a, b and c stand for the three picture names.
TEST_P(DataFileLines, EndAtCrLfOrBothAndTheListAtCode26) {
  ThreePictures();
  std::string list;
  // Letters a to c become full paths, other characters go in as they are. The c in missing.pcx is
  // replaced as well, which has no effect because text after code 26 is not to be read.
  for (const char c : GetParam()) list += c >= 'a' && c <= 'c' ? dir.Path(PatternName(c - 'a')) : std::string{c};
  DataFile(list);
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 0) << run.Console;
  EXPECT_EQ(Movie(), ThreePictureMovie(40, 30));
}

// CR LF must count as one line end, since a second one would add an empty name and end the run
// with 32. A line end just before code 26 or the end of the text adds no name either. The
// hexadecimal escape stops before missing because m is no hexadecimal digit; a name starting with
// a to f would be drawn into it.
INSTANTIATE_TEST_SUITE_P(LineEnds, DataFileLines,
                         testing::Values("a\r\nb\r\nc\r\n", "a\r\nb\r\nc", "a\nb\nc\n", "a\rb\rc\r", "a\nb\r\nc",
                                         "a\r\nb\r\nc\r\n\x1Amissing.pcx\r\n", "a\nb\nc\x1Amissing.pcx",
                                         "a\nb\nc\n\x1A"));

TEST_F(FrameForgeTest, OnlyTheFirst255CharactersOfALineAreTheName) {
  const std::string directory = dir.Path("");
  // Fills the path up to exactly 255 characters: with a directory of 30 the name gets 225. The
  // directory must be shorter than 255, as the subtraction is unsigned.
  const std::string name = std::string(255 - directory.size(), 'n');
  const std::string path = Picture(name, PatternPixels(0, 8, 8), 8, 8);
  ASSERT_EQ(path.size(), 255u);
  DataFile(path + "tail of a long line\r\n" + path);
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 0) << run.Console;
  // 14 header bytes and two 8 x 8 frames, 142 bytes. The same picture is named twice, once with
  // the tail that has to be dropped.
  EXPECT_EQ(Movie().size(), 14u + 2 * 64);
}

struct FailureCase {
  const char* What;
  std::function<Bytes()> Picture;  // the second picture of three
  int Code;
  bool NamedInDetail;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.What; }

class PictureFailures : public FrameForgeTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PictureFailures, EndTheFirstPassWithTheReadersCode) {
  const FailureCase& c = GetParam();
  const std::string first = Picture("first.pcx", PatternPixels(0, 40, 30), 40, 30);
  const std::string second = dir.Path("second.pcx");
  // An empty function means that no file is written, which sets up the missing picture.
  if (c.Picture) WriteFile(second, c.Picture());
  DataFile(first + "\r\n" + second + "\r\n" + first + "\r\n");
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, c.Code);
  std::string report = "\nError " + std::to_string(c.Code) + ": " +
                       (c.Code == 32   ? "Error opening file"
                        : c.Code == 33 ? "Invalid PCX file format"
                                       : "Invalid PCX file palette");
  if (c.NamedInDetail) report += " (" + second + ")";
  EXPECT_EQ(run.Console, "Analizing datafile...|" + report + "\n");
  EXPECT_FALSE(FileExists(OutputName()));
}

// The two damaged pictures each differ from a valid one in a single field: the version leads to
// format error 33, the marker to palette error 34.
INSTANTIATE_TEST_SUITE_P(ReaderCodes, PictureFailures,
                         testing::Values(FailureCase{"missing", nullptr, 32, true},
                                         FailureCase{"version 3",
                                                     [] {
                                                       PcxPicture p = PlainPcx(PatternPixels(1, 40, 30), 40, 30);
                                                       p.Version = 3;
                                                       return PcxFileBytes(p);
                                                     },
                                                     33, false},
                                         FailureCase{"marker 0",
                                                     [] {
                                                       PcxPicture p = PlainPcx(PatternPixels(1, 40, 30), 40, 30);
                                                       p.Marker = 0;
                                                       return PcxFileBytes(p);
                                                     },
                                                     34, false}));

// The first pass does not decode pixels, so the short data is found only while frame 2 is being
// made. By then the header with its count of 3 and the first frame are in the file and stay there,
// so the expected movie announces three frames and holds one.
TEST_F(FrameForgeTest, AFailureInTheSecondPassKeepsTheHeaderAndTheFramesWritten) {
  const std::string good = Picture("good.pcx", PatternPixels(0, 40, 30), 40, 30);
  PcxPicture truncated = PlainPcx(PatternPixels(1, 40, 30), 40, 30);
  truncated.Data.resize(20);  // passes the tests, but its pixels run into the end of the file
  const std::string bad = PictureFile("bad.pcx", PcxFileBytes(truncated));
  DataFile(good + "\r\n" + bad + "\r\n" + good + "\r\n");
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 100);
  EXPECT_TRUE(run.Console.ends_with("Creating movie...\n\rProcessing frame: 1 of 3\nError 100: Disk read error\n"))
      << run.Console;
  EXPECT_EQ(Movie(), MovieBytes(3, 40, 30, {PatternPixels(0, 40, 30)}));
}

TEST_F(FrameForgeTest, FilesThatCannotBeOpenedAreNamed) {
  // The data file.
  ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_EQ(run.Console, "\nError 32: Error opening file (" + DataName() + ")\n");

  // The output file, after the first pass.
  DataFile(Picture("one.pcx", PatternPixels(0, 4, 3), 4, 3));
  const std::string output = dir.Path("no/such/dir/movie.cmv");
  // The pictures are read before the output is opened, so the data file must be valid here. The
  // run without an output name below uses it again.
  run = RunArguments({DataName(), output});
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_TRUE(run.Console.ends_with("Creating movie...\n\nError 32: Error opening file (" + output + ")\n"))
      << run.Console;

  // No output name at all.
  run = RunArguments({DataName()});
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_TRUE(run.Console.ends_with("Creating movie...\n\nError 32: Error opening file\n")) << run.Console;
}

// Data-file lines that cannot name a file end with 32, the line shown with
// its control bytes made visible: nothing reaches the terminal as a command.
struct UnnameableLine {
  const char* Name;
  std::string Suffix;  // after the path of an existing picture
  // In caret notation a control byte is shown as ^ and the character 64 higher, so 27 becomes ^[
  // and 7 becomes ^G, while 127 becomes ^?.
  std::string Shown;
};

void PrintTo(const UnnameableLine& c, std::ostream* out) { *out << c.Name; }

class UnnameableLines : public FrameForgeTest, public testing::WithParamInterface<UnnameableLine> {};

TEST_P(UnnameableLines, EndWith32AndTheLineShownSafely) {
  // The picture exists, so opening the line only up to its NUL byte would succeed; the run has to
  // refuse the line as a whole.
  const std::string picture = Picture("p.pcx", PatternPixels(0, 4, 3), 4, 3);
  DataFile(picture + GetParam().Suffix + "\r\n");
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_TRUE(run.Console.ends_with("\nError 32: Error opening file (" + picture + GetParam().Shown + ")\n"))
      << run.Console;
  // This holds because the run ends at its first picture, before the spinner writes a backspace.
  // The cast matters where char is signed: bytes from 128 up would be negative and count as below
  // 32.
  EXPECT_TRUE(std::none_of(run.Console.begin(), run.Console.end(), [](char c) {
    return c != '\n' && (static_cast<unsigned char>(c) < 32 || c == 127);
  })) << run.Console;
}

// The length 8 is given because a string built from the bare literal would end at the leading NUL.
// The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    ControlBytes, UnnameableLines,
    testing::Values(UnnameableLine{"Nul", std::string("\0garbage", 8), "^@garbage"},
                    UnnameableLine{"TitleAndClear", "\x1b]0;owned\x07\x1b[2J", "^[]0;owned^G^[[2J"},
                    UnnameableLine{"TabBackspaceDelete", "\t\b\x7f", "^I^H^?"}),
    [](const testing::TestParamInfo<UnnameableLine>& info) { return std::string(info.param.Name); });

// An empty list still gives one name, of length zero, so the run ends with a failed opening rather
// than a movie without frames.
TEST_F(FrameForgeTest, AnEmptyDataFileNamesOneEmptyPicture) {
  DataFile("");
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_EQ(run.Console, "Analizing datafile...\nError 32: Error opening file\n");
}

TEST_F(FrameForgeTest, MoreFramesThanTheHeaderHoldsAreRefused) {
  const std::string name = Picture("tiny.pcx", Bytes{1}, 1, 1);
  std::string list;
  // 65536 is one more than a 16-bit frame count can hold. Naming one 1 x 1 picture again and again
  // keeps the setup small.
  for (int i = 0; i < 65536; ++i) list += name + "\n";
  DataFile(list);
  const ToolRun run = Run();
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_TRUE(run.Console.ends_with("\nError: Too many frames in the data file\n\n"));
  EXPECT_FALSE(FileExists(OutputName()));
}

}  // namespace

namespace {

// Stands outside the fixture because the fixture's runs create their own platform, while here the
// break must be set before the run starts.
TEST(FrameForgeBreak, ABreakEndsTheRunWith255BeforeTheOutputIsCreated) {
  ScratchDir dir;
  WriteFile(dir.Path("one.pcx"), PcxFileBytes(PlainPcx(Bytes{1, 2}, 2, 1)));
  WriteTextFile(dir.Path("list.dat"), dir.Path("one.pcx"));
  FakePlatform platform;
  platform.breakAtRetrace = 0;  // pending from the start
  const ToolRun run = RunTool(RunFrameForge, {dir.Path("list.dat"), dir.Path("movie.cmv")}, platform);
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, "^C\n\nError: \n\n");
  EXPECT_FALSE(FileExists(dir.Path("movie.cmv")));
}

}  // namespace
