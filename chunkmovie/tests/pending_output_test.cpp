#include "chunkmovie/pending_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "chunkmovie/command_failure.h"
#include "tests/test_files.h"

namespace {

std::size_t EntriesIn(const ScratchDir& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Root()), {}));
}

TEST(PendingOutput, AppearsUnderItsNameOnlyWhenCommitted) {
  ScratchDir dir;
  const std::string name = dir.Path("movie.cmv");
  PendingOutput output(name);
  WriteFile(output.TemporaryName(), {1, 2, 3});
  EXPECT_FALSE(FileExists(name));
  EXPECT_EQ(std::filesystem::path(output.TemporaryName()).parent_path(), dir.Root()) << "same folder: one rename";
  output.Commit();
  EXPECT_EQ(ReadFile(name), (Bytes{1, 2, 3}));
  EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST(PendingOutput, DroppedLeavesNothingAndKeepsAnOldFile) {
  ScratchDir dir;
  const std::string name = dir.Path("movie.cmv");
  WriteFile(name, {9});
  {
    PendingOutput output(name);
    WriteFile(output.TemporaryName(), {1, 2, 3});
  }
  EXPECT_EQ(ReadFile(name), Bytes{9});
  EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST(PendingOutput, ABreakRemovesTheTemporaryFileAndKeepsAnOldFile) {
  ScratchDir dir;
  const std::string name = dir.Path("movie.cmv");
  WriteFile(name, {9});
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          PendingOutput output(name);
          WriteFile(output.TemporaryName(), {1, 2, 3});
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(ReadFile(name), Bytes{9}) << signal;
    EXPECT_EQ(EntriesIn(dir), 1u) << "the temporary file is gone after signal " << signal;
  }
}

TEST(PendingOutput, ReplacesAnOldFileOnCommit) {
  ScratchDir dir;
  const std::string name = dir.Path("movie.cmv");
  WriteFile(name, {9});
  PendingOutput output(name);
  WriteFile(output.TemporaryName(), {4});
  output.Commit();
  EXPECT_EQ(ReadFile(name), Bytes{4});
}

TEST(PendingOutput, AFolderOfTheOutputsNameIsRefusedAtOnce) {
  ScratchDir dir;
  const std::string name = dir.Path("movie.cmv");
  std::filesystem::create_directory(name);
  try {
    PendingOutput output(name);
    ADD_FAILURE() << "a folder taken as the output";
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(failure.Subject, name);
    EXPECT_STREQ(failure.what(), "is a folder, not a file");
  }
  EXPECT_EQ(EntriesIn(dir), 1u) << "no temporary file beside it";
}

TEST(PendingOutput, AFolderThatIsNotThereIsNamed) {
  ScratchDir dir;
  const std::string name = dir.Path("missing/movie.cmv");
  try {
    PendingOutput output(name);
    ADD_FAILURE();
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(failure.Subject, name);
    EXPECT_NE(std::string(failure.what()).find("No such file"), std::string::npos) << failure.what();
  }
}

}  // namespace
