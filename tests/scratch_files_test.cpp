#include "fuzz/scratch_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_files.h"

namespace {

// What a fuzzing process left in the temporary folder, one name a line.
std::string Leftovers(const std::filesystem::path& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names += std::filesystem::relative(entry.path(), folder).string() + "\n";
  }
  return names;
}

// A fuzz target run by hand ends through exit() once its time is up or its
// inputs are replayed: its scratch folder goes then, fixtures and all, as
// no script is there to remove it.
TEST(ScratchFiles, TheFolderGoesWhenTheProcessExits) {
  ScratchDir temporary;
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::setenv("TMPDIR", temporary.Root().c_str(), 1);
    const std::uint8_t bytes[] = {10, 5, 1, 8};
    const std::string fixture = WriteScratchFixture("fixture.pcx", bytes, sizeof bytes);
    {
      ScratchRun run;
      WriteScratchFile("output.cmv", "made by a run");
    }
    std::exit(FileExists(fixture) && fixture.rfind(temporary.Root().string(), 0) == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the fixture was not written in the temporary folder";
  EXPECT_EQ(Leftovers(temporary.Root()), "");
}

}  // namespace
