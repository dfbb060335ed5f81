// chunkmovie info on packed movies (PMV), given their frame size.
#include <gtest/gtest.h>

#include "chunkmovie/tests/tool_files.h"
#include "packer/deltapress.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PackedInfo : public testing::Test {
 protected:
  void SetUp() override {
    // Three frames of 6x3 chunks: 16 packed in two groups, the last 2 never kept.
    WriteFile(dir.Path("m.cmv"), MovieBytes(3, 6, 3, {Bytes(18, 1), Bytes(18, 2), Bytes(18, 2)}));
    const ToolRun packed = RunTool(RunDeltaPress, {dir.Path("m.cmv"), dir.Path("m.pmv")});
    ASSERT_EQ(packed.ExitCode, 0) << packed.Console;
    pmv = ReadFile(dir.Path("m.pmv"));
  }
  ScratchDir dir;
  Bytes pmv;
};

TEST_F(PackedInfo, CountsRecordsAndTheChunksNotKept) {
  const CliRun run = RunCli({"info", "--size", "6x3", dir.Path("m.pmv")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(Contains(run.Out, "records:    3, the file ends on a record boundary\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "bytes:      " + std::to_string(pmv.size()) + "\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "not kept:   the last 2 chunks of every frame")) << run.Out;
  EXPECT_FALSE(Contains(RunCli({"info", "-s", "4x4", dir.Path("m.pmv")}).Out, "not kept")) << "16 chunks: all kept";
}

TEST_F(PackedInfo, ACutRecordIsNamed) {
  Bytes cut = pmv;  // the last record, of a frame like the one before, is its mask alone
  cut.pop_back();
  WriteFile(dir.Path("cut.pmv"), cut);
  const CliRun run = RunCli({"info", "-s", "6x3", dir.Path("cut.pmv")});
  EXPECT_EQ(run.Code, 255);
  EXPECT_TRUE(Contains(run.Out, "records:    2, then a cut record\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Err, dir.Path("cut.pmv") + ": the file ends inside the mask of record 3")) << run.Err;
}

TEST_F(PackedInfo, NeedsAFrameSizeOfEightChunksOrMore) {
  const std::pair<Arguments, std::string> cases[] = {
      {{"info", dir.Path("m.pmv")}, "a packed movie has no frame size of its own: give it with --size WxH"},
      {{"info", "-s", "2x3", dir.Path("m.pmv")}, "frames of fewer than 8 chunks leave nothing in a packed movie"},
  };
  for (const auto& [arguments, message] : cases) {
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 255);
    EXPECT_TRUE(Contains(run.Err, message)) << run.Err;
  }
  // A file of no known kind, without a size, is not guessed at.
  WriteFile(dir.Path("data.bin"), pmv);
  EXPECT_TRUE(Contains(RunCli({"info", dir.Path("data.bin")}).Err, "for a packed movie give --size WxH"));
  EXPECT_EQ(RunCli({"info", "-s", "6x3", dir.Path("data.bin")}).Code, 0);
}

}  // namespace
