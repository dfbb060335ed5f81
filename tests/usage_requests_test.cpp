// "--help", "-h" and "--version" as the only parameter of each tool; with
// anything beside them they keep the meaning the tool's command line gives
// them (here: a file name that cannot be opened).

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "creator/frameforge.h"
#include "packer/deltapress.h"
#include "tests/test_files.h"
#include "unpacker/framesplit.h"
#include "viewer/chunkplay.h"

namespace {

// NotARequest needs at least one entry, since the expected error message quotes its first.
struct ToolCase {
  const char* Name;
  ToolMain Main;
  Arguments NotARequest;  // "--help" among other parameters
};

// GoogleTest finds this by its name and prints the tool's name for a failed case instead of raw
// bytes.
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.Name; }

class UsageRequests : public testing::TestWithParam<ToolCase> {};

// The run without parameters is the reference for both requests. It is checked for usage text
// first, as equal but wrong outputs would otherwise pass.
TEST_P(UsageRequests, HelpAloneShowsTheUsageTextAndEndsWith0) {
  const ToolRun usage = RunTool(GetParam().Main, {});
  ASSERT_EQ(usage.ExitCode, 0);
  ASSERT_NE(usage.Console.find("Usage: "), std::string::npos);
  for (const char* request : {"--help", "-h"}) {
    const ToolRun run = RunTool(GetParam().Main, {request});
    EXPECT_EQ(run.ExitCode, 0) << request;
    EXPECT_EQ(run.Console, usage.Console) << request;
  }
}

TEST_P(UsageRequests, VersionAloneNamesTheToolAndTheVersion) {
  const ToolRun run = RunTool(GetParam().Main, {"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  // The match must cover the whole output, so any line before or after the version fails.
  EXPECT_TRUE(std::regex_match(run.Console, std::regex(std::string(GetParam().Name) + R"( \(chunkmovie\) \d+\.\d+\n)")))
      << run.Console;
}

// The first parameter is then taken as the file to open, which fails with code 32 and names it.
TEST_P(UsageRequests, BesideOtherParametersTheyAreOrdinaryParameters) {
  const ToolRun run = RunTool(GetParam().Main, GetParam().NotARequest);
  EXPECT_EQ(run.ExitCode, 32);
  EXPECT_NE(run.Console.find("Error 32: Error opening file (" + GetParam().NotARequest[0] + ")"), std::string::npos)
      << run.Console;
}

// The last argument names each case after its tool; GoogleTest wants these names unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(EveryTool, UsageRequests,
                         testing::Values(ToolCase{"frameforge", RunFrameForge, {"--help", "OUT.CMV"}},
                                         ToolCase{"chunkplay", RunChunkPlay, {"--version", "/D1"}},
                                         ToolCase{"deltapress", RunDeltaPress, {"--help", "5"}},
                                         ToolCase{"framesplit", RunFrameSplit, {"-h", "OUT.PCX"}}),
                         [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.Name); });

}  // namespace
