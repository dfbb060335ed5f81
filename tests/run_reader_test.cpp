#include "viewer/run_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib/exit_report.h"
#include "tests/test_files.h"

namespace {

class RunReaderTest : public testing::Test {
 protected:
  // A file of `size` bytes, byte i being i * 7 + i / 251 (no period a run could hide in).
  BinaryFile PatternFile(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    WriteFile(dir.Path("runs.bin"), bytes);
    expected = bytes;
    return *BinaryFile::OpenForReading(dir.Path("runs.bin"));
  }

  ScratchDir dir;
  Bytes expected;
};

TEST_F(RunReaderTest, EveryRunArrivesWhereItBelongs) {
  BinaryFile file = PatternFile(300000);
  // Runs of uneven sizes, out of file order, into one buffer laid out as the file.
  const std::size_t cuts[] = {0, 1, 4000, 4001, 70000, 150000, 150001, 222222, 300000};
  Bytes memory(300000, 0);
  std::vector<FileRun> runs;
  for (std::size_t i = std::size(cuts) - 1; i > 0; --i) {
    runs.push_back({cuts[i - 1], memory.data() + cuts[i - 1], cuts[i] - cuts[i - 1]});
  }
  RunReader reader(file, runs);
  for (std::size_t i = 0; i < runs.size(); ++i) reader.WaitFor(i);
  EXPECT_EQ(memory, expected);
}

TEST_F(RunReaderTest, ARunPastTheEndFailsWith100WhenItIsWaitedFor) {
  BinaryFile file = PatternFile(10000);
  Bytes memory(12000, 0);
  const std::vector<FileRun> runs = {{0, memory.data(), 4000},
                                     {4000, memory.data() + 4000, 4000},
                                     {8000, memory.data() + 8000, 4000},  // 2000 bytes are missing
                                     {0, memory.data(), 1}};
  RunReader reader(file, runs);
  reader.WaitFor(0);
  reader.WaitFor(1);
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 8000), Bytes(expected.begin(), expected.begin() + 8000));
  try {
    reader.WaitFor(2);
    FAIL() << "the short run read whole";
  } catch (const ProgramHalt& halt) {
    EXPECT_EQ(halt.Code, DiskReadError);
  }
  EXPECT_NO_THROW(reader.WaitFor(3));  // a failure stays with its own run
}

}  // namespace
