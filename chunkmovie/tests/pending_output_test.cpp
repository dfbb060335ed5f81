/*
 * Runs PendingOutput against real files: a test writes its bytes under TemporaryName(), and the
 * output's own name gets them when Commit() is called. Going out of scope or dying of a signal
 * before that leaves an old file as it was. Names that must not be replaced are refused in the
 * constructor, as a CommandFailure, before a temporary file exists. Counting the entries of the
 * scratch folder afterwards shows whether one was left behind.
 */
#include "chunkmovie/command_line/pending_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "chunkmovie/command_line/command_failure.h"
#include "tests/test_files.h"

namespace {

// The empty braces make a default directory_iterator, which is the end of the range. The count
// does not go into folders below, and a link or a folder counts as one entry.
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
    // The inner block ends the object's life without a Commit(), so its destructor has run before
    // the checks below.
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
    // EXPECT_EXIT runs the block in a child process, so the signal ends the child and the test
    // goes on to look at the folder both share. KilledBySignal wants death by the signal itself: a
    // handler that cleaned up and then exited with a code would fail here.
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

TEST(PendingOutput, ADeviceOrAPipeOfTheOutputsNameIsRefusedAndKeptAsItIs) {
  // The rename would put a plain file in the place of /dev/stdout or of a
  // pipe a reader waits on; a name that leads to one, by a link too, is refused.
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.Path("null"));
  const struct {
    std::string Name, Message;
    std::filesystem::file_type Kept;
  } cases[] = {
      {"pipe", "is a pipe, not a file", std::filesystem::file_type::fifo},
      {"null", "is a device, not a file", std::filesystem::file_type::character},
  };
  for (const auto& c : cases) {
    const std::string name = dir.Path(c.Name);
    try {
      PendingOutput output(name);
      ADD_FAILURE() << c.Name << " taken as the output";
    } catch (const CommandFailure& failure) {
      EXPECT_EQ(failure.Subject, name);
      EXPECT_STREQ(failure.what(), c.Message.c_str());
    }
    // status() follows links, so the null case looks at the device behind the link; is_symlink
    // below looks at the link itself.
    EXPECT_EQ(std::filesystem::status(name).type(), c.Kept) << c.Name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("null"))) << "the link is still a link";
  EXPECT_EQ(EntriesIn(dir), 2u) << "no temporary file beside them";
}

TEST(PendingOutput, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("real"));
  WriteFile(dir.Path("real/movie.cmv"), {9});
  // The target is relative to the folder of the link, not to the working directory, so it leads to
  // the file only when joined to the link's own folder.
  std::filesystem::create_symlink("real/movie.cmv", dir.Path("link.cmv"));
  PendingOutput output(dir.Path("link.cmv"));
  // The temporary file goes beside the real file, not beside the link: the rename then replaces
  // the file and leaves the link alone.
  EXPECT_EQ(std::filesystem::path(output.TemporaryName()).parent_path(), dir.Root() / "real");
  WriteFile(output.TemporaryName(), {4});
  output.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.cmv")));
  EXPECT_EQ(ReadFile(dir.Path("real/movie.cmv")), Bytes{4});
  EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST(PendingOutput, ALinkThatLeadsNowhereYetStaysALinkAndGetsItsFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("real"));
  // A symbolic link may be made before its target exists. The folder real is there, so only the
  // file itself is left for the commit to create.
  std::filesystem::create_symlink("real/movie.cmv", dir.Path("link.cmv"));
  PendingOutput output(dir.Path("link.cmv"));
  WriteFile(output.TemporaryName(), {4});
  output.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.cmv")));
  EXPECT_EQ(ReadFile(dir.Path("real/movie.cmv")), Bytes{4});
}

// In a sticky folder anyone writes in, as /tmp, a link someone else made may
// lead to one of the user's own files: it is not followed, as the kernel
// refuses with fs.protected_symlinks. The user's own link there is followed.
TEST(PendingOutput, ASomeoneElsesLinkInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another owner takes root";
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("shared"));
  // 01777 is the sticky bit with write access for everyone; chmod sets it whole, where the mode of
  // a newly made folder is cut by the umask.
  ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
  WriteFile(dir.Path("own.cmv"), {9});
  std::filesystem::create_symlink(dir.Path("own.cmv"), dir.Path("shared/planted.cmv"));
  // lchown changes the owner of the link; chown would follow it and give own.cmv away instead.
  ASSERT_EQ(::lchown(dir.Path("shared/planted.cmv").c_str(), 4242, 4242), 0);
  try {
    PendingOutput output(dir.Path("shared/planted.cmv"));
    ADD_FAILURE() << "a planted link was followed";
  } catch (const CommandFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("a link in a shared sticky folder"), std::string::npos);
  }
  EXPECT_EQ(ReadFile(dir.Path("own.cmv")), Bytes{9});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("shared")), {}), 1);

  // Same folder and same target as before, but this link belongs to the user running the test, so
  // the owner alone makes the difference.
  std::filesystem::create_symlink(dir.Path("own.cmv"), dir.Path("shared/mine.cmv"));
  PendingOutput output(dir.Path("shared/mine.cmv"));
  WriteFile(output.TemporaryName(), {4});
  output.Commit();
  EXPECT_EQ(ReadFile(dir.Path("own.cmv")), Bytes{4});
}

TEST(PendingOutput, AProgramsOpenFileIsRefusedAndKeptAsItIs) {
  // /dev/stdout sent to a file leads, through /proc, to that file: renaming
  // onto it would lose what the shell wrote there before and after.
  ScratchDir dir;
  WriteFile(dir.Path("log"), {7});
  // The descriptor stays open until after the loop, since its entry under /proc/self/fd lasts only
  // as long as it does.
  const int open = ::open(dir.Path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(open, 0);
  const std::string descriptor = "/proc/self/fd/" + std::to_string(open);
  std::filesystem::create_symlink(descriptor, dir.Path("stdout"));
  for (const std::string& name : {descriptor, dir.Path("stdout")}) {
    try {
      PendingOutput output(name);
      ADD_FAILURE() << name << " taken as the output";
    } catch (const CommandFailure& failure) {
      EXPECT_EQ(failure.Subject, name);
      EXPECT_STREQ(failure.what(), "is a program's open file (a descriptor such as standard output), not a file");
    }
  }
  ::close(open);
  EXPECT_EQ(ReadFile(dir.Path("log")), Bytes{7});
  EXPECT_EQ(EntriesIn(dir), 2u) << "no temporary file beside them";
}

TEST(PendingOutput, AFolderThatIsNotThereIsNamed) {
  ScratchDir dir;
  // The folder is what is missing here; a missing file in a folder that exists is no failure.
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
