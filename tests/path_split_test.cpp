/*
 * Runs a table of paths through SplitPath and checks the three parts, with DOS and host
 * separators, missing parts and parts cut to length.
 */
#include "lib/path_split.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  std::string Path;
  std::string Directory, Name, Extension;
};

// The quotes keep the empty path visible in a failure message.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << "'" << c.Path << "'"; }

class PathSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, GivesDirectoryNameAndExtension) {
  const SplitCase& c = GetParam();
  const PathParts parts = SplitPath(c.Path);
  EXPECT_EQ(parts.Directory, c.Directory);
  EXPECT_EQ(parts.Name, c.Name);
  EXPECT_EQ(parts.Extension, c.Extension);
}

std::string LongDirectory() {
  std::string path = "/";
  path.append(100, 'd').append("/").append(40, 'e').append("/");
  return path;
}

// The directory ends after the last slash, backslash or colon, and the extension starts at the
// first dot after it, so A.B.C gives .B.C and the dot in dir.x does not count. Names keep eight
// characters and extensions four with the dot: .LONGEXT becomes .LON.
INSTANTIATE_TEST_SUITE_P(
    Table, PathSplit,
    testing::Values(SplitCase{"C:\\MOVIES\\INTRO.CMV", "C:\\MOVIES\\", "INTRO", ".CMV"},
                    SplitCase{"ANIMATION.CMV", "", "ANIMATIO", ".CMV"}, SplitCase{"A.B.C", "", "A", ".B.C"},
                    SplitCase{"A.LONGEXT", "", "A", ".LON"}, SplitCase{"C:INTRO.CMV", "C:", "INTRO", ".CMV"},
                    SplitCase{"out/dir.x/name.cmv", "out/dir.x/", "name", ".cmv"},
                    SplitCase{"/tmp/movies/intro", "/tmp/movies/", "intro", ""},
                    SplitCase{"dir\\sub/x.y", "dir\\sub/", "x", ".y"}, SplitCase{"movies/", "movies/", "", ""},
                    SplitCase{".hidden", "", "", ".hid"}, SplitCase{"", "", "", ""},
                    // Host paths are kept whole, however long; only the name part is cut.
                    SplitCase{LongDirectory() + "VERYLONGNAME.CMV", LongDirectory(), "VERYLONG", ".CMV"}));

}  // namespace
