#include "packer/deltapress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>

#include "lib/formats/chunk_movie.h"
#include "tests/child_run.h"
#include "tests/console_text.h"
#include "tests/pmv_decoder.h"
#include "tests/test_files.h"

namespace {

Bytes Join(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

ToolRun Pack(const Arguments& arguments) { return RunTool(RunDeltaPress, arguments); }

// Frames of `chunks` chunks of which roughly one in `changeEvery` changes from frame to frame.
std::vector<Bytes> ChangingFrames(std::size_t count, std::size_t chunks, unsigned changeEvery, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::vector<Bytes> frames;
  Bytes frame(chunks, 0);
  for (std::size_t f = 0; f < count; ++f) {
    for (std::uint8_t& chunk : frame) {
      if (random() % changeEvery == 0) chunk = static_cast<std::uint8_t>(random() % 256);
    }
    frames.push_back(frame);
  }
  return frames;
}

std::vector<Bytes> Packed(const std::vector<Bytes>& frames) {
  std::vector<Bytes> packed;
  for (const Bytes& frame : frames) packed.push_back(AsPacked(frame));
  return packed;
}

std::string Header(unsigned frames, unsigned x, unsigned y) {
  return "Frames quantity: " + std::to_string(frames) + "\nX size: " + std::to_string(x) +
         "\nY size: " + std::to_string(y) + "\nPacking movie...  ";
}

TEST(DeltaPress, WithoutParametersPrintsTheUsage) {
  const ToolRun run = Pack({});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console,
            "Chunk movies packer v3.1\n\n"
            "Usage: DELTAPRESS <Movie_name.CMV> [<Output_name.PMV> [<Frames_1>..<Frames_N>]]\n"
            "<Frames_x> - specify frames quantity to save in X-th file\n\n"
            "\n");
}

TEST(DeltaPress, PrintsTheHeaderTheSpinnerAndDone) {
  ScratchDir dir;
  WriteFile(dir.Path("M.CMV"), MovieBytes(5, 8, 1, ChangingFrames(5, 8, 2)));
  const ToolRun run = Pack({dir.Path("M.CMV")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console, Header(5, 8, 1) + "\b/\b-\b\\\b|\b/" + "\bDone\n\n");
}

struct RecordCase {
  std::string Name;
  std::uint8_t XSize, YSize;
  std::vector<Bytes> Frames;
  Bytes Expected;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.Name; }

class Records : public testing::TestWithParam<RecordCase> {};

TEST_P(Records, AreCodedByteForByte) {
  const RecordCase& c = GetParam();
  ScratchDir dir;
  WriteFile(dir.Path("M.CMV"), MovieBytes(static_cast<std::uint16_t>(c.Frames.size()), c.XSize, c.YSize, c.Frames));
  const ToolRun run = Pack({dir.Path("M.CMV")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path("M.pmv")), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Records,
    testing::Values(RecordCase{"nothing_changed", 8, 1, {{0, 0, 0, 0, 0, 0, 0, 0}}, {0x00}},
                    RecordCase{"one_chunk_to_nine", 8, 1, {{0, 0, 0, 9, 0, 0, 0, 0}}, {0x10, 0x90}},
                    RecordCase{"two_levels_in_one_byte", 8, 1, {{0, 1, 0, 0, 0, 0, 0, 2}}, {0x41, 0x12}},
                    RecordCase{"three_levels", 8, 1, {{3, 4, 5, 0, 0, 0, 0, 0}}, {0xE0, 0x34, 0x50}},
                    RecordCase{
                        "whole_bytes_compared_low_bits_stored", 8, 1, {{0x15, 0, 0, 0, 0, 0, 0, 0}}, {0x80, 0x50}},
                    RecordCase{"second_frame_against_first",
                               8,
                               2,
                               {{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0},
                                {1, 2, 3, 4, 5, 6, 7, 9, 0, 0, 0, 0, 0, 0, 0xF0, 0}},
                               {0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x01, 0x02, 0x90}},
                    // 30 chunks: three mask bytes; chunks 24 to 29 are never compared or stored.
                    RecordCase{"ten_by_three", 10, 3, {Join(Bytes(24, 0), {1, 2, 3, 4, 5, 6})}, {0, 0, 0}},
                    RecordCase{"fewer_than_eight_chunks", 7, 1, {{1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}}, {}}));

// Records in one PMV file of frames of 16 chunks (two mask bytes each).
std::size_t RecordsIn(const Bytes& file) {
  std::size_t count = 0;
  for (std::size_t at = 0; at + 1 < file.size(); ++count) {
    at += 2 + static_cast<std::size_t>(std::popcount(file[at]) + std::popcount(file[at + 1]) + 1) / 2;
  }
  return count;
}

// The ten-frame movie of the count examples, 4 x 4 chunks.
class TenFrames : public testing::Test {
 protected:
  TenFrames() { WriteFile(dir.Path("MOVIE.CMV"), MovieBytes(10, 4, 4, frames)); }

  ToolRun PackWith(const Arguments& counts) {
    Arguments arguments{dir.Path("MOVIE.CMV")};
    arguments.insert(arguments.end(), counts.begin(), counts.end());
    return Pack(arguments);
  }

  std::vector<Bytes> NumberedFiles() const {
    std::vector<Bytes> files;
    for (int n = 1;; ++n) {
      const std::string name = dir.Path((n < 10 ? "MOVIE0" : "MOVIE") + std::to_string(n) + ".pmv");
      if (!FileExists(name)) return files;
      files.push_back(ReadFile(name));
    }
  }

  // The records per file; the files in order decode to the first framesDone frames.
  std::vector<std::size_t> FramesPerFile(std::size_t framesDone) const {
    Bytes series;
    std::vector<std::size_t> counts;
    for (const Bytes& file : NumberedFiles()) {
      series = Join(series, file);
      counts.push_back(RecordsIn(file));
    }
    EXPECT_EQ(DecodePmv(series, 16, framesDone),
              Packed(std::vector<Bytes>(frames.begin(), frames.begin() + static_cast<long>(framesDone))));
    return counts;
  }

  ScratchDir dir;
  std::vector<Bytes> frames = ChangingFrames(10, 16, 3);
};

TEST_F(TenFrames, CountsFourAndFourGiveAThirdFileWithTheRest) {
  EXPECT_EQ(PackWith({"4", "4"}).ExitCode, 0);
  EXPECT_EQ(FramesPerFile(10), (std::vector<std::size_t>{4, 4, 2}));
}

TEST_F(TenFrames, CountsFiveAndFiveGiveTwoFiles) {
  EXPECT_EQ(PackWith({"5", "5", "never read"}).ExitCode, 0);
  EXPECT_EQ(FramesPerFile(10), (std::vector<std::size_t>{5, 5}));
}

TEST_F(TenFrames, AnInvalidCountIsReportedWhenItsFileStarts) {
  const ToolRun run = PackWith({"3", "x"});
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, Header(10, 4, 4) + SpinnerTurns(3) + "\nError: Invalid parameter: x\n\n");
  EXPECT_EQ(FramesPerFile(3), (std::vector<std::size_t>{3}));
}

// Frame counts keep the signed 32-bit range for hexadecimal digits too.
TEST_F(TenFrames, AHexadecimalCountPastTheSignedRangeIsNoNumber) {
  const ToolRun run = PackWith({"3", "$FFFFFFFF"});
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, Header(10, 4, 4) + SpinnerTurns(3) + "\nError: Invalid parameter: $FFFFFFFF\n\n");
  EXPECT_EQ(FramesPerFile(3), (std::vector<std::size_t>{3}));
}

TEST_F(TenFrames, ACountOfZeroTakesEveryFrame) {
  const ToolRun run = PackWith({"0"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Console, Header(10, 4, 4) + SpinnerTurns(10) + "\bDone\n\n");
  EXPECT_EQ(FramesPerFile(10), (std::vector<std::size_t>{10}));
}

TEST_F(TenFrames, CountsAreTheLowSixteenBitsOfTheirNumbers) {
  EXPECT_EQ(PackWith({"$10001", "65538", "-65535"}).ExitCode, 0);  // 1, 2, 1
  EXPECT_EQ(FramesPerFile(10), (std::vector<std::size_t>{1, 2, 1, 6}));
}

TEST_F(TenFrames, TheNextFileStartsFromTheLastFrameOfTheOneBefore) {
  EXPECT_EQ(PackWith({"1"}).ExitCode, 0);
  const std::vector<Bytes> files = NumberedFiles();
  ASSERT_EQ(files.size(), 2u);
  // The first record of file 02 marks only the chunks that differ between frames 1 and 2.
  int expectedMask = 0;
  for (int i = 0; i < 16; ++i) {
    if (frames[1][static_cast<std::size_t>(i)] != frames[0][static_cast<std::size_t>(i)]) expectedMask |= 0x8000 >> i;
  }
  EXPECT_NE(expectedMask, 0xFFFF);
  EXPECT_EQ(files[1][0] << 8 | files[1][1], expectedMask);
}

struct NameCase {
  std::string Name;
  std::string Input;
  Arguments Rest;  // a leading "/" means: inside the scratch directory
  std::vector<std::string> Outputs;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.Name; }

class OutputNames : public testing::TestWithParam<NameCase> {};

TEST_P(OutputNames, FollowTheMode) {
  const NameCase& c = GetParam();
  ScratchDir dir;
  WriteFile(dir.Path(c.Input), MovieBytes(3, 8, 1, ChangingFrames(3, 8, 2)));
  Arguments arguments{dir.Path(c.Input)};
  for (const std::string& rest : c.Rest) arguments.push_back(rest.starts_with("/") ? dir.Path(rest.substr(1)) : rest);
  const ToolRun run = Pack(arguments);
  EXPECT_EQ(run.ExitCode, 0) << run.Console;
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
    if (entry.path().filename() != c.Input) written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, c.Outputs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputNames,
    testing::Values(NameCase{"input_name", "INTRO.CMV", {}, {"INTRO.pmv"}},
                    NameCase{"input_numbered", "INTRO.CMV", {"1"}, {"INTRO01.pmv", "INTRO02.pmv"}},
                    NameCase{"long_input_numbered", "ANIMATION.CMV", {"2"}, {"ANIMAT01.pmv", "ANIMAT02.pmv"}},
                    NameCase{"long_input_single", "ANIMATION.CMV", {}, {"ANIMATIO.pmv"}},
                    NameCase{"named_output_exactly", "INTRO.CMV", {"/OUT.DAT"}, {"OUT.DAT"}},
                    NameCase{"named_output_numbered", "INTRO.CMV", {"/OUT.DAT", "2"}, {"OUT01.pmv", "OUT02.pmv"}},
                    NameCase{"no_extension", "intro", {}, {"intro.pmv"}}));

TEST(DeltaPress, AMovieWithoutFramesLeavesAnEmptyFileOnlyInSingleFileMode) {
  ScratchDir dir;
  WriteFile(dir.Path("E.CMV"), MovieBytes(0, 8, 8, {}));
  const ToolRun single = Pack({dir.Path("E.CMV")});
  EXPECT_EQ(single.ExitCode, 0);
  EXPECT_EQ(single.Console, Header(0, 8, 8) + "\bDone\n\n");
  EXPECT_EQ(ReadFile(dir.Path("E.pmv")), Bytes{});

  const ToolRun numbered = Pack({dir.Path("E.CMV"), dir.Path("N.PMV"), "5"});
  EXPECT_EQ(numbered.ExitCode, 0);
  EXPECT_EQ(numbered.Console, Header(0, 8, 8) + "\bDone\n\n");
  EXPECT_FALSE(FileExists(dir.Path("N01.pmv")));
}

TEST(DeltaPress, TheLargestFramesPackAndRoundTrip) {
  ScratchDir dir;
  const std::vector<Bytes> frames = ChangingFrames(4, 255 * 255, 5);
  WriteFile(dir.Path("BIG.CMV"), MovieBytes(4, 255, 255, frames));
  const ToolRun run = Pack({dir.Path("BIG.CMV")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(DecodePmv(ReadFile(dir.Path("BIG.pmv")), 255 * 255, 4), Packed(frames));
}

TEST(DeltaPress, OddSizesRoundTrip) {
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 3}, {1, 8}, {33, 1}, {31, 9}, {255, 1}, {8, 32}}) {
    SCOPED_TRACE(std::to_string(x) + "x" + std::to_string(y));
    ScratchDir dir;
    const auto chunks = static_cast<std::size_t>(x * y);
    const std::vector<Bytes> frames = ChangingFrames(6, chunks, 3, static_cast<unsigned>(x * 256 + y));
    WriteFile(dir.Path("M.CMV"), MovieBytes(6, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), frames));
    ASSERT_EQ(Pack({dir.Path("M.CMV")}).ExitCode, 0);
    EXPECT_EQ(DecodePmv(ReadFile(dir.Path("M.pmv")), chunks, 6), Packed(frames));
  }
}

TEST(DeltaPress, AFullDiskEndsWith101) {
  ScratchDir dir;
  WriteFile(dir.Path("M.CMV"), MovieBytes(3, 8, 1, ChangingFrames(3, 8, 2)));
  const ToolRun run = Pack({dir.Path("M.CMV"), "/dev/full"});
  EXPECT_EQ(run.ExitCode, 101);
  EXPECT_EQ(run.Console, Header(3, 8, 1) + "\nError 101: Disk write error\n");
}

// A disk that takes only so many bytes more: writes beyond fail as on a full
// disk (EFBIG, code 101). The limit and the signal it would raise come back
// when the object goes.
class DiskSpace {
 public:
  explicit DiskSpace(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~DiskSpace() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  DiskSpace(const DiskSpace&) = delete;
  DiskSpace& operator=(const DiskSpace&) = delete;

 private:
  rlimit previous_{};
  void (*previousSignal_)(int);
};

// The bytes of each frame's record, from the changes against the frame before.
std::vector<std::size_t> RecordSizes(const std::vector<Bytes>& frames) {
  std::vector<std::size_t> sizes;
  Bytes previous(frames.front().size(), 0);
  for (const Bytes& frame : frames) {
    const std::size_t groups = frame.size() / 8;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < 8 * groups; ++i) changed += frame[i] != previous[i];
    sizes.push_back(groups + (changed + 1) / 2);
    previous = frame;
  }
  return sizes;
}

// Records are gathered into large writes; when the disk fills in the middle
// of one, the file keeps every byte that fitted and the spinner has stepped
// for exactly the records wholly on it, never for one cut off.
TEST(DeltaPress, ADiskFillingUpKeepsWhatFittedAndStepsOnlyForWholeRecords) {
  const std::vector<Bytes> frames = ChangingFrames(60, 255 * 255, 2);
  const std::vector<std::size_t> sizes = RecordSizes(frames);
  Bytes packed;
  {
    ScratchDir dir;
    WriteFile(dir.Path("M.CMV"), MovieBytes(60, 255, 255, frames));
    ASSERT_EQ(Pack({dir.Path("M.CMV")}).ExitCode, 0);
    packed = ReadFile(dir.Path("M.pmv"));
  }
  // Inside the first write, and after a first write of over a megabyte went through.
  for (const std::size_t space : {std::size_t{100000}, std::size_t{1300000}}) {
    SCOPED_TRACE(std::to_string(space) + " bytes of space");
    ASSERT_LT(space, packed.size());
    unsigned whole = 0;
    for (std::size_t end = sizes[0]; end <= space; end += sizes[++whole]) {
    }
    ScratchDir dir;
    WriteFile(dir.Path("M.CMV"), MovieBytes(60, 255, 255, frames));
    ToolRun run{};
    {
      const DiskSpace limit(space);
      run = Pack({dir.Path("M.CMV")});
    }
    EXPECT_EQ(run.ExitCode, 101);
    EXPECT_EQ(run.Console, Header(60, 255, 255) + SpinnerTurns(whole) + "\nError 101: Disk write error\n");
    EXPECT_EQ(ReadFile(dir.Path("M.pmv")), Bytes(packed.begin(), packed.begin() + static_cast<long>(space)));
  }
}

TEST(DeltaPress, AMovieOneByteShortKeepsTheRecordsBeforeItsLastFrame) {
  ScratchDir dir;
  const std::vector<Bytes> frames = ChangingFrames(3, 16, 2);
  Bytes movie = MovieBytes(3, 4, 4, frames);
  movie.pop_back();
  WriteFile(dir.Path("M.CMV"), movie);
  const ToolRun run = Pack({dir.Path("M.CMV")});
  EXPECT_EQ(run.ExitCode, 100);
  EXPECT_EQ(run.Console, Header(3, 4, 4) + SpinnerTurns(2) + "\nError 100: Disk read error\n");
  EXPECT_EQ(DecodePmv(ReadFile(dir.Path("M.pmv")), 16, 2), Packed({frames[0], frames[1]}));
}

// Wherever a movie of large frames ends, the records before the short frame
// are all out and the run ends with 100.
TEST(DeltaPress, ALargeMovieCutAnywhereKeepsTheRecordsBeforeTheCut) {
  const std::size_t chunks = 255 * 255;
  const std::vector<Bytes> frames = ChangingFrames(3, chunks, 4);
  const Bytes movie = MovieBytes(3, 255, 255, frames);
  for (const std::size_t framesWhole : {1u, 2u}) {
    for (const std::size_t into : {std::size_t{0}, std::size_t{100}, chunks / 2 + 9, chunks - 1}) {
      SCOPED_TRACE(std::to_string(framesWhole) + " frames and " + std::to_string(into) + " bytes");
      ScratchDir dir;
      WriteFile(dir.Path("M.CMV"),
                Bytes(movie.begin(), movie.begin() + static_cast<long>(14 + framesWhole * chunks + into)));
      const ToolRun run = Pack({dir.Path("M.CMV")});
      EXPECT_EQ(run.ExitCode, 100);
      EXPECT_EQ(run.Console, Header(3, 255, 255) + SpinnerTurns(static_cast<unsigned>(framesWhole)) +
                                 "\nError 100: Disk read error\n");
      EXPECT_EQ(DecodePmv(ReadFile(dir.Path("M.pmv")), chunks, framesWhole),
                Packed(std::vector<Bytes>(frames.begin(), frames.begin() + static_cast<long>(framesWhole))));
    }
  }
}

// The contents of every PMV file in the folder, in the order of their names.
Bytes PackedFilesInOrder(const ScratchDir& dir) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
    if (entry.path().extension() == ".pmv") names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  Bytes all;
  for (const auto& name : names) all = Join(all, ReadFile(name.string()));
  return all;
}

constexpr const char* BreakReport = "^C\n\nError: \n\n";

struct FileBreakCase {
  std::string Name;
  Arguments Counts;        // frame counts after the input name
  std::size_t BreakFrame;  // the frame being coded when the break comes
};

void PrintTo(const FileBreakCase& c, std::ostream* out) { *out << c.Name; }

class BreakFromAFile : public testing::TestWithParam<FileBreakCase> {};

// From a regular file the records wait for a large write. A break takes the
// place of the step of the frame it came with: that frame's record and every
// one before it go onto the file first, and the steps of all before it show
// before the "^C", as when each record is written at once.
TEST_P(BreakFromAFile, PutsTheHeldRecordsOnTheFileAndShowsTheirStepsBeforeTheReport) {
  const FileBreakCase& c = GetParam();
  const std::size_t chunks = 255 * 255;
  // Records of about 24 KB: some forty go into the first write.
  const std::vector<Bytes> frames = ChangingFrames(60, chunks, 2);
  ScratchDir dir;
  WriteFile(dir.Path("M.CMV"), MovieBytes(60, 255, 255, frames));
  Arguments arguments{dir.Path("M.CMV")};
  arguments.insert(arguments.end(), c.Counts.begin(), c.Counts.end());

  // The tool looks for a break after coding each frame.
  FakePlatform platform;
  std::size_t looksWhilePacking = 0;
  std::size_t stepsAtTheBreak = 0;
  platform.breakWhen = [&] {
    if (platform.console.find("Packing movie...  ") == std::string::npos) return false;
    if (++looksWhilePacking < c.BreakFrame) return false;
    stepsAtTheBreak = static_cast<std::size_t>(std::count(platform.console.begin(), platform.console.end(), '\b'));
    return true;
  };
  const ToolRun run = RunTool(RunDeltaPress, arguments, platform);

  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.Console, Header(60, 255, 255) + SpinnerTurns(c.BreakFrame - 1) + BreakReport);
  EXPECT_LT(stepsAtTheBreak, c.BreakFrame - 1) << "no record was waiting for its write";
  EXPECT_EQ(DecodePmv(PackedFilesInOrder(dir), chunks, c.BreakFrame),
            Packed(std::vector<Bytes>(frames.begin(), frames.begin() + static_cast<long>(c.BreakFrame))));
}

INSTANTIATE_TEST_SUITE_P(Table, BreakFromAFile,
                         testing::Values(FileBreakCase{"inside_the_first_write", {}, 10},
                                         FileBreakCase{"after_the_first_write", {}, 50},
                                         // File 01 is closed after frame 20, which writes its records.
                                         FileBreakCase{"in_the_second_numbered_file", {"20"}, 30}),
                         [](const testing::TestParamInfo<FileBreakCase>& info) { return info.param.Name; });

// True once the tool has read every byte written into the pipe (false after five seconds).
bool WaitUntilTaken(int pipe) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    int unread = 0;
    if (::ioctl(pipe, FIONREAD, &unread) != 0) return false;
    if (unread == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

enum class PipeEnding { Break, FrameCut };

struct SlowPipeCase {
  std::string Name;
  std::vector<std::size_t> Bursts;  // frames written together, a pause after each
  PipeEnding Ending;                // then a break, or half a frame and the pipe's end
};

void PrintTo(const SlowPipeCase& c, std::ostream* out) { *out << c.Name; }

class SlowPipe : public testing::TestWithParam<SlowPipeCase> {};

// A program writing the movie into a pipe as it makes the frames, in bursts:
// the tool, a real process, waits for each. However the run ends, the
// console shows one step for every record on the file, all before the report.
TEST_P(SlowPipe, EndsWithAStepForEveryRecordOnTheFileBeforeTheReport) {
  const SlowPipeCase& c = GetParam();
  constexpr std::size_t Chunks = 16 * 4;
  const std::vector<Bytes> frames = ChangingFrames(10, Chunks, 3);
  const Bytes movie = MovieBytes(10, 16, 4, frames);
  ScratchDir dir;
  const std::string fifo = dir.Path("movie.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading too, so that it opens at once and writing never meets a missing reader.
  int pipe = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(pipe, 0);

  std::size_t framesSent = 0;
  bool eachBurstTaken = true;
  std::atomic<bool> allTaken{false};
  std::thread writer([&] {
    std::size_t at = 0;
    const auto send = [&](std::size_t end) {
      const bool written = ::write(pipe, movie.data() + at, end - at) == static_cast<ssize_t>(end - at);
      if (!written || !WaitUntilTaken(pipe)) eachBurstTaken = false;
      at = end;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the tool waits for more meanwhile
    };
    for (const std::size_t burst : c.Bursts) {
      framesSent += burst;
      send(MovieHeaderBytes + framesSent * Chunks);
    }
    if (c.Ending == PipeEnding::FrameCut) {
      send(at + Chunks / 2);
      ::close(std::exchange(pipe, -1));
    }
    allTaken = true;
  });
  ChildSetup setup;
  if (c.Ending == PipeEnding::Break) setup.BreakWhen = [&] { return allTaken.load(); };
  const std::string output = dir.Path("OUT.PMV");
  const ChildEnd end = RunInChild(
      [&](Platform& platform) {
        ::close(pipe);  // the writer's: only its end ends the pipe
        return RunDeltaPress({fifo, output}, platform);
      },
      setup);
  writer.join();
  if (pipe >= 0) ::close(pipe);

  ASSERT_TRUE(eachBurstTaken) << end.Output;
  EXPECT_EQ(end.Signal, 0);
  const std::string report = c.Ending == PipeEnding::Break ? BreakReport : "\nError 100: Disk read error\n";
  EXPECT_EQ(end.ExitCode, c.Ending == PipeEnding::Break ? 255 : 100);
  EXPECT_EQ(end.Output, Header(10, 16, 4) + SpinnerTurns(framesSent) + report);
  EXPECT_EQ(DecodePmv(ReadFile(output), Chunks, framesSent),
            Packed(std::vector<Bytes>(frames.begin(), frames.begin() + static_cast<long>(framesSent))));
}

INSTANTIATE_TEST_SUITE_P(Table, SlowPipe,
                         testing::Values(SlowPipeCase{"break_after_single_frames", {1, 1, 1}, PipeEnding::Break},
                                         SlowPipeCase{"break_after_bursts", {1, 3, 2}, PipeEnding::Break},
                                         SlowPipeCase{"break_after_one_burst", {5}, PipeEnding::Break},
                                         SlowPipeCase{"frame_cut_after_bursts", {2, 3}, PipeEnding::FrameCut}),
                         [](const testing::TestParamInfo<SlowPipeCase>& info) { return info.param.Name; });

TEST(DeltaPress, InputProblemsEndBeforeTheHeaderSummary) {
  ScratchDir dir;
  const ToolRun missing = Pack({dir.Path("NONE.CMV")});
  EXPECT_EQ(missing.ExitCode, 32);
  EXPECT_EQ(missing.Console, "\nError 32: Error opening file (" + dir.Path("NONE.CMV") + ")\n");

  WriteFile(dir.Path("BAD.CMV"), Join(Bytes{'c', 'h', 'u', 'n', 'k', 'm', 'o', 'v', 'i', 'e'}, {1, 0, 8, 1}));
  const ToolRun wrong = Pack({dir.Path("BAD.CMV")});
  EXPECT_EQ(wrong.ExitCode, 255);
  EXPECT_EQ(wrong.Console, "\nError: Invalid input file type\n\n");
  EXPECT_FALSE(FileExists(dir.Path("BAD.pmv")));
}

TEST(DeltaPress, AnOutputThatCannotBeCreatedEndsWith32AfterThePackingLine) {
  ScratchDir dir;
  WriteFile(dir.Path("M.CMV"), MovieBytes(2, 8, 1, ChangingFrames(2, 8, 2)));
  const std::string output = dir.Path("missing/OUT.PMV");
  const ToolRun single = Pack({dir.Path("M.CMV"), output});
  EXPECT_EQ(single.ExitCode, 32);
  EXPECT_EQ(single.Console, Header(2, 8, 1) + "\nError 32: Error opening file (" + output + ")\n");

  const ToolRun numbered = Pack({dir.Path("M.CMV"), output, "1"});
  EXPECT_EQ(numbered.ExitCode, 32);
  EXPECT_EQ(numbered.Console,
            Header(2, 8, 1) + "\nError 32: Error opening file (" + dir.Path("missing/OUT01.pmv") + ")\n");
}

}  // namespace
