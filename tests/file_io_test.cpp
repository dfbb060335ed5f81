/*
 * Checks reading, writing and positioning of binary files, and the exit codes their failures lead
 * to. A failing operation ends the whole program, so such calls run inside RunBody, which gives
 * back the exit code and console text for comparison. Opening and creating are different: they
 * return an empty optional on failure, and the caller decides what follows. Each test that needs
 * files works in its own scratch folder.
 */
#include "lib/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "lib/exit_report.h"
#include "tests/fake_platform.h"
#include "tests/test_files.h"

namespace {

TEST(FileIo, AShortReadEndsWith100) {
  ScratchDir dir;
  WriteFile(dir.Path("five"), {1, 2, 3, 4, 5});
  const ToolRun ending = RunBody([&] {
    BinaryFile file = *BinaryFile::OpenForReading(dir.Path("five"));
    std::uint8_t buffer[10];
    file.Read(buffer, 3);
    // Two bytes are left and three are asked for. Read gives all or ends the program, unlike
    // ReadUpTo.
    file.Read(buffer, 3);
  });
  EXPECT_EQ(ending.ExitCode, 100);
  EXPECT_EQ(ending.Console, "\nError 100: Disk read error\n");
}

TEST(FileIo, ReadUpToStopsAtTheEndAndSeekAndSizeWork) {
  ScratchDir dir;
  WriteFile(dir.Path("five"), {1, 2, 3, 4, 5});
  const ToolRun ending = RunBody([&] {
    BinaryFile file = *BinaryFile::OpenForReading(dir.Path("five"));
    EXPECT_EQ(file.Size(), 5u);
    file.Seek(3);
    std::uint8_t buffer[10] = {};
    // After the seek to 3 only the bytes 4 and 5 remain, so two are returned of the ten asked for.
    // At the end of the file the answer is 0 and no error.
    EXPECT_EQ(file.ReadUpTo(buffer, sizeof buffer), 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[1], 5);
    EXPECT_EQ(file.ReadUpTo(buffer, sizeof buffer), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  });
  EXPECT_EQ(ending.ExitCode, 0);
}

TEST(FileIo, AFullDiskEndsWith101AndKeepsWhatWasWrittenBefore) {
  ScratchDir dir;
  const ToolRun ending = RunBody([&] {
    // This file is not closed by the body, so its three bytes must reach the disk although the
    // program ends on the other file's error.
    BinaryFile kept = *BinaryFile::Create(dir.Path("kept"));
    kept.Write("abc", 3);
    // On Linux this device can be opened, but every write to it fails with ENOSPC, which stands
    // for a full disk.
    std::optional<BinaryFile> full = BinaryFile::Create("/dev/full");
    ASSERT_TRUE(full.has_value());
    full->Write("x", 1);
  });
  EXPECT_EQ(ending.ExitCode, 101);
  EXPECT_EQ(ending.Console, "\nError 101: Disk write error\n");
  EXPECT_EQ(ReadFile(dir.Path("kept")), (Bytes{'a', 'b', 'c'}));
}

TEST(FileIo, EveryOperationOnAFileThatIsNotOpenEndsWith103) {
  ScratchDir dir;
  WriteFile(dir.Path("some"), {1, 2, 3});
  // The list includes Close, so closing a file twice is an error as well. Each operation gets a
  // fresh run, because the first failure ends the run it happens in.
  const std::vector<std::function<void(BinaryFile&)>> operations = {[](BinaryFile& f) {
                                                                      std::uint8_t b;
                                                                      f.Read(&b, 1);
                                                                    },
                                                                    [](BinaryFile& f) {
                                                                      std::uint8_t b;
                                                                      f.ReadUpTo(&b, 1);
                                                                    },
                                                                    [](BinaryFile& f) { f.Write("x", 1); },
                                                                    [](BinaryFile& f) { f.Seek(0); },
                                                                    [](BinaryFile& f) { f.Size(); },
                                                                    [](BinaryFile& f) { f.Close(); }};
  for (std::size_t i = 0; i < operations.size(); ++i) {
    // Names the failing operation by its place in the list, from 0 for Read to 5 for Close.
    SCOPED_TRACE(i);
    const ToolRun closed = RunBody([&] {
      BinaryFile file = *BinaryFile::OpenForReading(dir.Path("some"));
      file.Close();
      operations[i](file);
    });
    EXPECT_EQ(closed.ExitCode, 103);
    EXPECT_EQ(closed.Console, "\nError 103: File not open\n");
    const ToolRun neverOpened = RunBody([&] {
      // A default-constructed file has never had anything open, and must fail just as a closed one
      // does.
      BinaryFile file;
      operations[i](file);
    });
    EXPECT_EQ(neverOpened.ExitCode, 103);
  }
}

TEST(FileIo, ReadingAnOutputOrWritingAnInputEndsWith104Or105) {
  ScratchDir dir;
  WriteFile(dir.Path("in"), {1, 2, 3});
  // A created file can only be written, and one opened for reading can only be read; the two
  // mistakes have separate codes.
  const ToolRun reading = RunBody([&] {
    BinaryFile file = *BinaryFile::Create(dir.Path("out"));
    std::uint8_t b;
    file.Read(&b, 1);
  });
  EXPECT_EQ(reading.ExitCode, 104);
  EXPECT_EQ(reading.Console, "\nError 104: File not open for input\n");
  const ToolRun writing = RunBody([&] { BinaryFile::OpenForReading(dir.Path("in"))->Write("x", 1); });
  EXPECT_EQ(writing.ExitCode, 105);
  EXPECT_EQ(writing.Console, "\nError 105: File not open for output\n");
}

TEST(FileIo, ReadAtReadsAPositionAndKeepsTheFilePosition) {
  ScratchDir dir;
  WriteFile(dir.Path("five"), {1, 2, 3, 4, 5});
  const ToolRun ending = RunBody([&] {
    BinaryFile file = *BinaryFile::OpenForReading(dir.Path("five"));
    EXPECT_TRUE(file.IsRegularFile());
    std::uint8_t buffer[2] = {};
    file.ReadAt(3, buffer, 2);
    EXPECT_EQ(buffer[0], 4);
    // The position is still 0 after ReadAt, so this reads the first byte, 1, and not the one after
    // the bytes just read.
    file.Read(buffer, 1);
    EXPECT_EQ(buffer[0], 1);
    // Only one byte lies at position 4, and ReadAt ends with 100 on a short read just as Read
    // does.
    file.ReadAt(4, buffer, 2);  // one byte short
  });
  EXPECT_EQ(ending.ExitCode, 100);
}

// Several errors share a code: both limits on open files give 4, and a full disk and a file grown
// too large both give 101. ENOMEM gives 203, the code that a failed allocation ends with.
TEST(FileIo, OperatingSystemErrorsMapToTheirRows) {
  const std::pair<int, std::uint16_t> rows[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},   {EPERM, 5},   {EBADF, 6},
      {EROFS, 150}, {EIO, 162},   {ENOSPC, 101}, {EFBIG, 101}, {ENOMEM, 203}, {EXDEV, 162},
  };
  for (const auto& [error, code] : rows) EXPECT_EQ(ExitCodeForErrno(error), code) << "errno " << error;
}

TEST(FileIo, AFileThatCannotBeOpenedOrCreatedGivesNothing) {
  ScratchDir dir;
  // No RunBody is needed here, since a failed opening does not end the program.
  EXPECT_FALSE(BinaryFile::OpenForReading(dir.Path("missing")).has_value());
  EXPECT_FALSE(BinaryFile::OpenForReading(dir.Root().string()).has_value());  // a directory
  EXPECT_FALSE(BinaryFile::OpenForReading("").has_value());
  EXPECT_FALSE(BinaryFile::Create(dir.Path("no/such/dir/file")).has_value());
  EXPECT_FALSE(BinaryFile::Create(dir.Root().string()).has_value());
  EXPECT_FALSE(BinaryFile::Create("").has_value());
}

TEST(FileIo, CreateReplacesAnExistingFile) {
  ScratchDir dir;
  // The old file is longer than the new one, so any byte left behind would show in the comparison
  // of the whole contents.
  WriteFile(dir.Path("old"), {9, 9, 9, 9});
  const ToolRun ending = RunBody([&] {
    BinaryFile file = *BinaryFile::Create(dir.Path("old"));
    file.Write("\x01", 1);
    // Closed before the file is read back below.
    file.Close();
  });
  EXPECT_EQ(ending.ExitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path("old")), (Bytes{1}));
}

}  // namespace
