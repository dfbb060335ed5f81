/*
 * Runs RunFrameSplit on small movies built in memory and checks exit code, console text, video
 * modes, the screens shown and the PCX files left behind. The fixture keeps one scratch directory
 * and one FakePlatform per test, so a test can set a break before the run and look at the shown
 * pictures after it. Expected pixels come from Frame, and the caption from CaptionSurface, which
 * draws it with the program's own DrawText. Comparing the whole listing from FilesIn reveals stray
 * files as well as absent ones.
 */
#include "unpacker/framesplit.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "lib/bitmap_text.h"
#include "lib/display.h"
#include "tests/file_size_limit.h"
#include "tests/pcx_decode.h"
#include "tests/test_files.h"
#include "tests/under_sanitizer.h"

namespace {

namespace fs = std::filesystem;

const std::string UsageScreen =
    "Chunk movies unpacker v1.0\n\nSave each frame from chunk movie into PCX files.\n"
    "Usage: FRAMESPLIT <Movie_name.CMV> [<Output_name.PCX>]\n\n\n";

// Frame f of a movie: level (x + 2y + f) mod 16 at column x, row y.
Bytes Frame(unsigned xSize, unsigned ySize, unsigned f) {
  // Adding f shifts the pattern from frame to frame, so a repeated or swapped frame is noticed;
  // frames 16 apart are equal.
  Bytes frame;
  for (unsigned y = 0; y < ySize; ++y) {
    for (unsigned x = 0; x < xSize; ++x) frame.push_back(static_cast<std::uint8_t>((x + 2 * y + f) % 16));
  }
  return frame;
}

Bytes Movie(unsigned frameCount, unsigned xSize, unsigned ySize) {
  std::vector<Bytes> frames;
  for (unsigned f = 0; f < frameCount; ++f) frames.push_back(Frame(xSize, ySize, f));
  return MovieBytes(static_cast<std::uint16_t>(frameCount), static_cast<std::uint8_t>(xSize),
                    static_cast<std::uint8_t>(ySize), frames);
}

// The grey palette as the pictures carry it: level i as (4i - 1) * 4, 255 as 252.
Bytes GreyPaletteBlock() {
  Bytes block(768, 0);
  for (int i = 1; i <= 15; ++i)
    block[3 * i] = block[3 * i + 1] = block[3 * i + 2] = static_cast<std::uint8_t>((4 * i - 1) * 4);
  // Entry 255 takes the last three of the 768 bytes. The loop has filled bytes 3 to 47, from 12
  // for entry 1 to 236 for entry 15.
  block[765] = block[766] = block[767] = 252;
  return block;
}

// Every file under the directory, as paths relative to it.
std::set<std::string> FilesIn(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// The caption's cells as the screen shows them: lines 190 to 197 of a cleared surface.
ScreenBuffer CaptionSurface(const std::string& caption) {
  // DrawText works on the shared display state, so that state is copied here and put back before
  // returning. Otherwise TargetBuffer would keep pointing into the local surface after the
  // function has ended.
  const DisplayState saved = DisplayModule();
  ScreenBuffer surface{};
  DisplayModule().TargetBuffer = surface.data();
  DisplayModule().TextFont = 1;
  DisplayModule().XorMode = false;
  DrawText(caption, 0, 190);
  DisplayModule() = saved;
  return surface;
}

class FrameSplit : public testing::Test {
 protected:
  ToolRun Run(const Arguments& arguments) { return RunTool(RunFrameSplit, arguments, platform); }
  std::string Path(const std::string& name) const { return dir.Path(name); }

  ScratchDir dir;
  FakePlatform platform;
};

TEST_F(FrameSplit, WithoutParametersShowsTheUsage) {
  const ToolRun run = Run({});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console, UsageScreen);
  EXPECT_TRUE(platform.modesSet.empty());
}

TEST_F(FrameSplit, ThreeParametersAreTooMany) {
  WriteFile(Path("m.cmv"), Movie(1, 2, 2));
  const ToolRun run = Run({Path("m.cmv"), Path("out"), "x"});
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, "\nError: Too many parameters!\n\n");
  EXPECT_EQ(FilesIn(dir.Root()), std::set<std::string>{"m.cmv"});
}

struct RefusalCase {
  const char* Name;
  // Empty bytes stand for no file at all.
  Bytes MovieFile;
  int ExitCode;
  std::string Console;  // after the scratch directory's path is put for {dir}
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }

class FrameSplitRefusals : public FrameSplit, public testing::WithParamInterface<RefusalCase> {};

TEST_P(FrameSplitRefusals, EndBeforeTheScreenChangesAndWriteNoPicture) {
  const RefusalCase& c = GetParam();
  if (!c.MovieFile.empty()) WriteFile(Path("m.cmv"), c.MovieFile);
  const ToolRun run = Run({Path("m.cmv")});
  EXPECT_EQ(run.ExitCode, c.ExitCode);
  std::string expected = c.Console;
  // The table is built before the test's scratch directory exists, so the path is filled in here;
  // 5 is the length of {dir}.
  if (const std::size_t at = expected.find("{dir}"); at != std::string::npos)
    expected.replace(at, 5, dir.Root().string());
  EXPECT_EQ(run.Console, expected);
  EXPECT_TRUE(platform.modesSet.empty());
  EXPECT_EQ(FilesIn(dir.Root()).size(), c.MovieFile.empty() ? 0u : 1u);
}

Bytes WrongSignature() {
  Bytes bytes = Movie(1, 2, 2);
  bytes[0] = 'c';
  return bytes;
}

// Heights 0 and 201 and the count 10001 lie just outside the allowed ranges. The movie of 10001
// frames holds no frame data, so it must be refused from its header alone. Five bytes end before
// the signature does, which is a read error, not a wrong type.
INSTANTIATE_TEST_SUITE_P(
    Movies, FrameSplitRefusals,
    testing::Values(RefusalCase{"Missing", {}, 32, "\nError 32: Error opening file ({dir}/m.cmv)\n"},
                    RefusalCase{"WrongSignature", WrongSignature(), 255, "\nError: Invalid input file type\n\n"},
                    RefusalCase{"ShorterThanTheSignature", Bytes{'C', 'h', 'u', 'n', 'k'}, 100,
                                "\nError 100: Disk read error\n"},
                    RefusalCase{"HeightZero", Movie(2, 3, 0), 255,
                                "\nError: Frame height out of range: Y size 0 (1 to 200 fit the screen)\n\n"},
                    RefusalCase{"Height201", Movie(1, 1, 201), 255,
                                "\nError: Frame height out of range: Y size 201 (1 to 200 fit the screen)\n\n"},
                    RefusalCase{"TenThousandAndOneFrames", MovieBytes(10001, 1, 1, {}), 255,
                                "\nError: Too many frames: 10001 (at most 10000 get distinct picture names)\n\n"}));

TEST_F(FrameSplit, ShowsEachFrameWithItsCaptionThenSavesIt) {
  WriteFile(Path("SHOT.CMV"), Movie(5, 3, 2));
  const ToolRun run = Run({Path("SHOT.CMV")});
  ASSERT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console, "Frames quantity: 5\nX size: 3\nY size: 2\nMovie succesfully unpacked...\n");
  EXPECT_EQ(platform.modesSet, (std::vector<std::uint8_t>{GraphicsMode, TextMode}));

  ASSERT_EQ(platform.shown.size(), 5u);
  for (unsigned f = 0; f < 5; ++f) {
    const ShownPicture& shown = platform.shown[f];
    EXPECT_EQ(shown.Retrace, f);  // copied first, then the retrace is waited for
    ScreenBuffer expected = CaptionSurface("Frame " + std::to_string(f) + " of 5");
    const Bytes frame = Frame(3, 2, f);
    for (int y = 0; y < 2; ++y) std::copy_n(frame.begin() + 3 * y, 3, expected.begin() + y * ScreenWidth);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown.Pixels.begin())) << "frame " << f;
    // Screen colours have 6 bits per component: level 15 is 4 * 15 - 1 = 59, and the picture file
    // holds four times that, 236.
    EXPECT_EQ(shown.Colours[15], (Rgb{59, 59, 59}));
    EXPECT_EQ(shown.Colours[255], (Rgb{63, 63, 63}));
    EXPECT_EQ(shown.Colours[16], (Rgb{0, 0, 0}));

    const DecodedPcx picture = DecodePcx(ReadFile(Path("SHOT" + std::to_string(f) + ".pcx")), 2);
    EXPECT_EQ(picture.Xmax, 2u);
    EXPECT_EQ(picture.Ymax, 1u);
    EXPECT_EQ(picture.Lines,
              (std::vector<Bytes>{Bytes(frame.begin(), frame.begin() + 3), Bytes(frame.begin() + 3, frame.end())}));
    EXPECT_EQ(picture.Palette, GreyPaletteBlock());
  }
}

// A 200-line frame reaches under the caption, which is drawn before the picture is saved and so
// ends up in it. Its cells are opaque: where there is no ink, 0 replaces the frame's level.
TEST_F(FrameSplit, FullHeightPicturesCarryTheCaption) {
  WriteFile(Path("tall.cmv"), Movie(2, 20, 200));
  ASSERT_EQ(Run({Path("tall.cmv")}).ExitCode, 0);
  for (unsigned f = 0; f < 2; ++f) {
    const DecodedPcx picture = DecodePcx(ReadFile(Path("tall" + std::to_string(f) + ".pcx")), 200);
    const ScreenBuffer caption = CaptionSurface("Frame " + std::to_string(f) + " of 2");
    const Bytes frame = Frame(20, 200, f);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool inCaption = y >= 190 && y < 198;
        const std::uint8_t expected = inCaption ? caption[y * ScreenWidth + x] : frame[y * 20 + x];
        ASSERT_EQ(picture.Lines[y][x], expected) << "frame " << f << " pixel (" << x << ", " << y << ")";
      }
    }
  }
  // The caption's ink is white in the pictures.
  const DecodedPcx first = DecodePcx(ReadFile(Path("tall0.pcx")), 200);
  EXPECT_GT(std::count(first.Lines[192].begin(), first.Lines[192].end(), 255), 0);
}

TEST_F(FrameSplit, EmptyMovieSwitchesTheScreenAndWritesNoPicture) {
  WriteFile(Path("empty.cmv"), Movie(0, 10, 10));
  const ToolRun run = Run({Path("empty.cmv")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console, "Frames quantity: 0\nX size: 10\nY size: 10\nMovie succesfully unpacked...\n");
  EXPECT_EQ(platform.modesSet, (std::vector<std::uint8_t>{GraphicsMode, TextMode}));
  EXPECT_EQ(FilesIn(dir.Root()), std::set<std::string>{"empty.cmv"});
}

TEST_F(FrameSplit, WidthZeroGivesPicturesWithoutPixelData) {
  WriteFile(Path("thin.cmv"), Movie(2, 0, 4));
  ASSERT_EQ(Run({Path("thin.cmv")}).ExitCode, 0);
  for (const char* name : {"thin0.pcx", "thin1.pcx"}) {
    const Bytes file = ReadFile(Path(name));
    // A header of 128 bytes, then the palette's marker byte and its 768 bytes, with nothing
    // between. Xmax is the width less one, so width 0 wraps to 65535 in 16 bits.
    ASSERT_EQ(file.size(), 128u + 769u) << name;
    EXPECT_EQ(PcxWord(file, PcxXmaxAt), 65535u);
    EXPECT_EQ(PcxWord(file, PcxYmaxAt), 3u);
  }
}

struct NamesCase {
  const char* Name;
  std::string MovieName;
  std::string OutputName;  // empty: none given
  unsigned FrameCount;
  std::string Prefix;  // the pictures are Prefix, the number in Digits digits, ".pcx"
  int Digits;
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.Name; }

class FrameSplitNames : public FrameSplit, public testing::WithParamInterface<NamesCase> {};

// "\" and ":" separate directories like "/", so on this host the directory
// part of C:\MOVIES\INTRO.CMV ends up in the pictures' own file names.
TEST_P(FrameSplitNames, NamePicturesAfterTheOutputName) {
  const NamesCase& c = GetParam();
  fs::create_directories(fs::path(Path(c.MovieName)).parent_path());
  WriteFile(Path(c.MovieName), Movie(c.FrameCount, 1, 1));
  if (!c.OutputName.empty()) fs::create_directories(fs::path(Path(c.OutputName)).parent_path());
  Arguments arguments{Path(c.MovieName)};
  if (!c.OutputName.empty()) arguments.push_back(Path(c.OutputName));
  ASSERT_EQ(Run(arguments).ExitCode, 0);

  std::set<std::string> expected{c.MovieName};
  for (unsigned f = 0; f < c.FrameCount; ++f) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%0*u", c.Digits, f);
    expected.insert(c.Prefix + digits + ".pcx");
  }
  EXPECT_EQ(FilesIn(dir.Root()), expected);
}

// The number has as many digits as the frame count, so 1000 frames give 0000 to 0999. Name part
// and number together take at most 8 characters: ANIMATION with 3 digits is cut to ANIMA,
// verylongname with 1 to verylon. The name part ends at its first dot, A.B.C giving A, while dots
// and length in the directory part are left alone. For out/ the name part is empty, and the
// pictures are out/0.pcx and out/1.pcx.
INSTANTIATE_TEST_SUITE_P(
    Examples, FrameSplitNames,
    testing::Values(NamesCase{"DosPathOf25", "C:\\MOVIES\\INTRO.CMV", "", 25, "C:\\MOVIES\\INTRO", 2},
                    NamesCase{"NamePartCutTo5", "A.CMV", "OUT\\ANIMATION.PCX", 250, "OUT\\ANIMA", 3},
                    NamesCase{"FiveFrames", "SHOT.CMV", "", 5, "SHOT", 1},
                    NamesCase{"ThousandFrames", "SHOT.CMV", "", 1000, "SHOT", 4},
                    NamesCase{"ExtensionDropped", "M.CMV", "X.BMP", 3, "X", 1},
                    NamesCase{"SeveralDots", "M.CMV", "A.B.C", 2, "A", 1},
                    NamesCase{"PosixDirectories", "in/clip.cmv", "out/sub/frames.pcx", 12, "out/sub/frames", 2},
                    NamesCase{"LongNameCutTo7", "in/verylongname.cmv", "", 1, "in/verylon", 1},
                    NamesCase{"DotInADirectory", "M.CMV", "v1.2/pic", 3, "v1.2/pic", 1},
                    NamesCase{"NoNamePart", "M.CMV", "out/", 2, "out/", 1},
                    NamesCase{"LongPathUsedWhole", "M.CMV", std::string(90, 'd') + "/" + std::string(70, 'e') + "/pic",
                              2, std::string(90, 'd') + "/" + std::string(70, 'e') + "/pic", 1}));

TEST_F(FrameSplit, MovieEndingInsideAFrameKeepsTheEarlierPictures) {
  Bytes movie = Movie(3, 4, 4);
  // The last frame is one byte short, so no picture of it is written, not even a partial one. The
  // lines with frame count and sizes are absent from the console too, as they follow a completed
  // run.
  movie.resize(movie.size() - 1);
  WriteFile(Path("short.cmv"), movie);
  const ToolRun run = Run({Path("short.cmv")});
  EXPECT_EQ(run.ExitCode, 100);
  EXPECT_EQ(run.Console, "\nError 100: Disk read error\n");
  EXPECT_EQ(platform.GetVideoMode(), TextMode);
  EXPECT_EQ(FilesIn(dir.Root()), (std::set<std::string>{"short.cmv", "short0.pcx", "short1.pcx"}));
}

TEST_F(FrameSplit, BreakEndsWith255BetweenFrames) {
  WriteFile(Path("m.cmv"), Movie(5, 4, 4));
  // Frame f is shown at retrace f, so frames 0 and 1 are saved before the break is noticed.
  platform.breakAtRetrace = 2;
  const ToolRun run = Run({Path("m.cmv")});
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, "^C\n\nError: \n\n");
  EXPECT_EQ(platform.GetVideoMode(), TextMode);
  EXPECT_EQ(FilesIn(dir.Root()), (std::set<std::string>{"m.cmv", "m0.pcx", "m1.pcx"}));
}

TEST_F(FrameSplit, PictureThatCannotBeCreatedEndsWith32AndItsName) {
  WriteFile(Path("m.cmv"), Movie(2, 4, 4));
  const ToolRun run = Run({Path("m.cmv"), Path("missing/pic.pcx")});
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_EQ(run.Console, "\nError 32: Error opening file (" + Path("missing/pic0.pcx") + ")\n");
  EXPECT_EQ(platform.shown.size(), 1u);  // the frame was shown before it was saved
  EXPECT_EQ(platform.GetVideoMode(), TextMode);
}

TEST_F(FrameSplit, FullDiskEndsWith101AndKeepsWhatWasWritten) {
  // Frame 0 is all level 0 and codes short; frame 1 does not fit the limit.
  const Bytes still(80 * 50, 0);
  // The movie is written before the limit applies, as its 8000 bytes of frames would not fit under
  // 3000. In frame 1 neighbouring pixels always differ, so run coding saves nothing and its 4000
  // pixels need at least 4000 bytes.
  WriteFile(Path("m.cmv"), MovieBytes(2, 80, 50, {still, Frame(80, 50, 1)}));
  const rlim_t limitBytes = 3000;
  ToolRun run;
  {
    // The limit lasts for the run alone, so the reading and checking below work without it.
    const FileSizeLimit limit(limitBytes);
    run = Run({Path("m.cmv")});
  }

  EXPECT_EQ(run.ExitCode, 101);
  EXPECT_EQ(run.Console, "\nError 101: Disk write error\n");
  EXPECT_EQ(DecodePcx(ReadFile(Path("m0.pcx")), 50).Lines, std::vector<Bytes>(50, Bytes(80, 0)));
  EXPECT_EQ(ReadFile(Path("m1.pcx")).size(), limitBytes);
}

// Leaves the heap without a free block as large as a screen buffer and lets
// it grow by a few pages only, then runs the tool without parameters. Ends
// the process with the run's exit code when the console shows exactly the
// report of 203, else with 1.
[[noreturn]] void RunWithLittleMemory() {
  FakePlatform platform;
  // Reserved early, so that the console text needs no new memory once it is scarce.
  platform.console.reserve(4096);
  // No spare room is added when the heap grows, so the program break moves as soon as no free
  // block fits a request.
  mallopt(M_TOP_PAD, 0);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  // Use up every free block of the heap that could hold a buffer.
  for (void* top = sbrk(0);;) {
    if (std::malloc(60000) == nullptr) std::_Exit(2);
    // The blocks are kept on purpose. Once a request for 60000 bytes moves the break, no free
    // block of that size was left.
    if (sbrk(0) != top) break;
  }
  rlimit limit{};
  getrlimit(RLIMIT_DATA, &limit);
  std::FILE* status = std::fopen("/proc/self/status", "r");
  long dataKiB = 0;
  char line[256];
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
    std::sscanf(line, "VmData: %ld kB", &dataKiB);
  if (status != nullptr) std::fclose(status);
  // VmData is given in KiB: with 500 the limit becomes 516 * 1024 = 528384 bytes.
  limit.rlim_cur = static_cast<rlim_t>(dataKiB + 16) * 1024;  // room for small blocks, not for a buffer
  setrlimit(RLIMIT_DATA, &limit);
  const int code = RunFrameSplit({}, platform);
  // _Exit skips destructors and exit handlers, which might ask for memory themselves.
  std::_Exit(platform.console == "\nError 203: Heap overflow error\n" ? code : 1);
}

// EXPECT_EXIT runs the function in a child process, so the limit and the used-up heap do not reach
// the other tests.
TEST(FrameSplitDeathTest, NoMemoryForTheBuffersEndsWith203BeforeTheUsage) {
  if (UnderSanitizer) GTEST_SKIP() << "the sanitizer's allocator does not return on a data limit";
  EXPECT_EXIT(RunWithLittleMemory(), testing::ExitedWithCode(203), "");
}

}  // namespace
