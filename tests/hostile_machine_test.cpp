// The tools as real processes on an unfriendly machine: a file-size limit, a
// console that is gone, breaks while they wait or work, and quick double
// breaks. Each run is a forked child on the host platform with the signals
// at their defaults, as a shell would start it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "creator/frameforge.h"
#include "lib/console.h"
#include "lib/exit_report.h"
#include "packer/deltapress.h"
#include "platform/host_platform.h"
#include "tests/child_run.h"
#include "tests/pcx_pictures.h"
#include "tests/test_files.h"
#include "unpacker/framesplit.h"
#include "viewer/chunkplay.h"

namespace {

using namespace std::chrono_literals;

constexpr int Frames = 20;
constexpr int Width = 80;
constexpr int Height = 50;

// Levels that run-length coding cannot shrink, so every picture is larger than the limit below.
Bytes NoisyLevels(int seed) {
  Bytes levels(Width * Height);
  unsigned state = 12345u + static_cast<unsigned>(seed);
  for (std::uint8_t& level : levels) {
    state = state * 1103515245u + 12345u;
    level = static_cast<std::uint8_t>((state >> 16) & 15);
  }
  return levels;
}

// The same movie twice over: as a CMV file and as a data file of pictures.
class HostileMachine : public testing::Test {
 public:
  void SetUp() override {
    std::vector<Bytes> frames;
    std::string list;
    for (int i = 0; i < Frames; ++i) {
      frames.push_back(NoisyLevels(i));
      std::string picture = dir.Path("p");  // appended: g++ 12 warns wrongly about "p" + std::to_string(i)
      picture += std::to_string(i) + ".pcx";
      WriteFile(picture, PcxFileBytes(PlainPcx(frames.back(), Width, Height)));
      list += picture + "\r\n";
    }
    WriteFile(Movie(), MovieBytes(Frames, Width, Height, frames));
    WriteTextFile(DataName(), list);
  }
  std::string Path(const std::string& name) const { return dir.Path(name); }
  std::string Movie() const { return dir.Path("movie.cmv"); }
  std::string DataName() const { return dir.Path("list.dat"); }
  std::string Fifo() const {
    const std::string path = dir.Path("fifo");
    ::mkfifo(path.c_str(), 0600);
    return path;
  }
  ScratchDir dir;
};

// One tool's run on the fixture: its arguments and the file it writes last.
struct ToolCase {
  const char* Name;
  std::function<int(const Arguments&, Platform&)> Tool;
  std::function<Arguments(const HostileMachine&)> Parameters;
  const char* LastOutput;  // inside the scratch directory
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.Name; }

const ToolCase WritingTools[] = {
    {"deltapress", RunDeltaPress,
     [](const HostileMachine& m) {
       return Arguments{m.Movie(), m.Path("out.pmv")};
     },
     "out.pmv"},
    {"frameforge", RunFrameForge,
     [](const HostileMachine& m) {
       return Arguments{m.DataName(), m.Path("out.cmv")};
     },
     "out.cmv"},
    // The first picture already reaches the limit.
    {"framesplit", RunFrameSplit,
     [](const HostileMachine& m) {
       return Arguments{m.Movie(), m.Path("PIC.PCX")};
     },
     "PIC00.pcx"},
};

class WritingTool : public HostileMachine, public testing::WithParamInterface<ToolCase> {};

ChildTool AsChild(const ToolCase& c, const Arguments& arguments) {
  return [tool = c.Tool, arguments](Platform& platform) { return tool(arguments, platform); };
}

TEST_P(WritingTool, PastTheFileSizeLimitEndsWithADiskWriteErrorAndKeepsWhatFitted) {
  constexpr rlim_t Limit = 4096;
  ChildSetup setup;
  setup.FileSizeLimit = Limit;
  const ChildEnd end = RunInChild(AsChild(GetParam(), GetParam().Parameters(*this)), setup);
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.ExitCode, DiskWriteError);
  EXPECT_NE(end.Output.find("Error 101: Disk write error"), std::string::npos) << end.Output;
  EXPECT_EQ(std::filesystem::file_size(dir.Path(GetParam().LastOutput)), Limit);
}

// With its console gone the tool still does the whole job, exactly as with one.
TEST_P(WritingTool, WithTheConsoleClosedFinishesTheJobOnDisk) {
  const Arguments arguments = GetParam().Parameters(*this);
  FakePlatform withConsole;
  ASSERT_EQ(GetParam().Tool(arguments, withConsole), 0) << withConsole.console;
  const Bytes expected = ReadFile(dir.Path(GetParam().LastOutput));
  std::filesystem::remove(dir.Path(GetParam().LastOutput));

  ChildSetup setup;
  setup.CloseOutput = true;
  const ChildEnd end = RunInChild(AsChild(GetParam(), arguments), setup);
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.ExitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path(GetParam().LastOutput)), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WritingTool, testing::ValuesIn(WritingTools),
                         [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.Name); });

// A break wherever a tool waits or works: the run ends quickly, through the report.
struct BreakCase {
  const char* Name;
  std::function<ChildTool(const HostileMachine&)> Run;
  bool KeepInputOpen;
  std::vector<std::chrono::milliseconds> Breaks;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.Name; }

ChildTool Tool(std::function<int(const Arguments&, Platform&)> tool, Arguments arguments) {
  return [=](Platform& platform) { return tool(arguments, platform); };
}

// A program busy where no break is taken: only a second break ends it.
int BusyElsewhere(Platform& platform) {
  return RunProgram(platform, [] {
    for (;;) {
      timespec pause{0, 1'000'000};
      ::nanosleep(&pause, nullptr);
    }
  });
}

const BreakCase BreakCases[] = {
    // An endless data-file line that never blocks.
    {"FrameForgeReadingAnEndlessLine",
     [](const HostileMachine& m) {
       return Tool(RunFrameForge, {"/dev/zero", m.Path("out.cmv")});
     },
     false,
     {300ms}},
    {"FrameForgeWaitingForItsDataFile",
     [](const HostileMachine& m) {
       return Tool(RunFrameForge, {m.Fifo(), m.Path("out.cmv")});
     },
     false,
     {300ms}},
    {"ChunkPlayWaitingForItsMovie",
     [](const HostileMachine& m) { return Tool(RunChunkPlay, {m.Fifo()}); },
     false,
     {300ms}},
    {"ChunkPlayPlayingUnseen", [](const HostileMachine& m) { return Tool(RunChunkPlay, {m.Movie()}); }, true, {300ms}},
    {"DeltaPressWaitingForItsMovie",
     [](const HostileMachine& m) { return Tool(RunDeltaPress, {m.Fifo()}); },
     false,
     {300ms}},
    {"FrameSplitWaitingForItsMovie",
     [](const HostileMachine& m) { return Tool(RunFrameSplit, {m.Fifo()}); },
     false,
     {300ms}},
    // Two quick breaks: whichever the program takes, the report is printed once.
    {"TwoQuickBreaksWhileReadingAnEndlessLine",
     [](const HostileMachine& m) {
       return Tool(RunFrameForge, {"/dev/zero", m.Path("out.cmv")});
     },
     false,
     {300ms, 301ms}},
    {"SecondBreakWhileBusyElsewhere",
     [](const HostileMachine&) { return ChildTool(BusyElsewhere); },
     false,
     {300ms, 350ms}},
};

class BreakAnywhere : public HostileMachine, public testing::WithParamInterface<BreakCase> {};

TEST_P(BreakAnywhere, EndsWithinATenthOfASecondThroughTheReport) {
  ChildSetup setup;
  setup.KeepInputOpen = GetParam().KeepInputOpen;
  setup.Breaks = GetParam().Breaks;
  const ChildEnd end = RunInChild(GetParam().Run(*this), setup);
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.ExitCode, OwnMessage);
  ASSERT_GE(end.Output.size(), BreakReportText.size());
  EXPECT_EQ(end.Output.substr(end.Output.size() - BreakReportText.size()), BreakReportText) << end.Output;
  EXPECT_EQ(end.Output.find(BreakReportText), end.Output.size() - BreakReportText.size()) << "printed once";
  EXPECT_LT(end.SecondsAfterLastBreak, 0.1);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, BreakAnywhere, testing::ValuesIn(BreakCases),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.Name); });

// The break text a second break writes by itself is the one the report prints.
TEST(BreakReport, IsWhatAProgramTakingTheBreakPrints) {
  FakePlatform platform;
  platform.breakAtRetrace = 0;
  const int code = RunProgram(platform, [] {
    ConsoleWrite("working");
    HaltProgram(ExitOk);
  });
  EXPECT_EQ(code, OwnMessage);
  EXPECT_EQ(platform.console, BreakReportText);
}

// Waiting unseen for a key from a source that stays open costs next to nothing.
TEST_F(HostileMachine, PlayingUnseenWaitsAtTheRetraceRate) {
  ChildSetup setup;
  setup.KeepInputOpen = true;
  setup.Breaks = {1500ms};
  const ChildEnd end = RunInChild(Tool(RunChunkPlay, {Movie()}), setup);
  EXPECT_EQ(end.ExitCode, OwnMessage);
  EXPECT_LT(end.CpuSeconds, 0.02 * end.WallSeconds) << end.CpuSeconds << " s of " << end.WallSeconds << " s";
}

}  // namespace
