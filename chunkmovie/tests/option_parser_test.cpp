/*
 * Checks how command lines in the GNU style split into option values and operands, and how
 * mistakes are reported. The tests share one constant option table and run lists of arguments
 * through ParseOptions. A good list is judged by the values, flags and operands in the result, a
 * bad one by the UsageFailure it throws.
 */
#include "chunkmovie/command_line/option_parser.h"

#include <gtest/gtest.h>

#include <array>

#include "chunkmovie/command_line/command_failure.h"

namespace {

// "size" and "start" share their first letter, which makes "--s" ambiguous while "--si" is enough
// for "size".
constexpr std::array Options = {
    HelpOption,
    QuietOption,
    OptionSpec{"output", 'o', "FILE", "where"},
    OptionSpec{"size", 's', "WxH", "how big"},
    OptionSpec{"start", 0, "TIME", "from when"},
};

struct ParseCase {
  Arguments Given;
  std::string Output;  // "" when --output is not given
  std::string Size;
  std::vector<std::string> Operands;
  bool Quiet;
};

TEST(OptionParser, ReadsEveryGnuForm) {
  // In the row with "--", that argument is dropped and what follows is left as operands, even "-o"
  // and "--quiet". A lone "-" is an operand too.
  const ParseCase cases[] = {
      {{"a.mp4", "-o", "x.cmv"}, "x.cmv", "", {"a.mp4"}, false},
      {{"--output=x.cmv", "a", "b"}, "x.cmv", "", {"a", "b"}, false},
      {{"--output", "x.cmv", "--size", "40x25"}, "x.cmv", "40x25", {}, false},
      {{"-ox.cmv", "-s40x25"}, "x.cmv", "40x25", {}, false},
      {{"--out", "x.cmv", "--si=1x1"}, "x.cmv", "1x1", {}, false},  // unique prefixes
      {{"-qo", "x.cmv", "in"}, "x.cmv", "", {"in"}, true},          // a bundle ending in an option with a value
      {{"-o", "first", "-o", "last"}, "last", "", {}, false},       // the last one counts
      {{"-", "--", "-o", "--quiet"}, "", "", {"-", "-o", "--quiet"}, false},
      {{"--output=", "in"}, "", "", {"in"}, false},
  };
  for (const ParseCase& c : cases) {
    const ParsedOptions parsed = ParseOptions(c.Given, Options);
    // value_or makes a missing option and an empty value look alike here;
    // EmptyValueIsGivenButEmpty tells them apart.
    EXPECT_EQ(parsed.Value("output").value_or(""), c.Output) << c.Given[0];
    EXPECT_EQ(parsed.Value("size").value_or(""), c.Size) << c.Given[0];
    EXPECT_EQ(parsed.Operands, c.Operands) << c.Given[0];
    EXPECT_EQ(parsed.Has("quiet"), c.Quiet) << c.Given[0];
  }
}

TEST(OptionParser, EmptyValueIsGivenButEmpty) {
  const ParsedOptions parsed = ParseOptions({"--output="}, Options);
  EXPECT_TRUE(parsed.Has("output"));
  EXPECT_EQ(parsed.Value("output"), "");
  EXPECT_FALSE(parsed.Value("size"));
}

TEST(OptionParser, MistakesNameTheOption) {
  const std::pair<Arguments, std::string> cases[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--s"}, "option '--s' is ambiguous (--size, --start)"},
      {{"-o"}, "option '--output' needs a value (FILE)"},
      {{"a", "--size"}, "option '--size' needs a value (WxH)"},
      {{"--quiet=yes"}, "option '--quiet' takes no value"},
  };
  for (const auto& [given, message] : cases) {
    try {
      ParseOptions(given, Options);
      // Reached only when ParseOptions accepts the bad arguments.
      ADD_FAILURE() << message;
    } catch (const UsageFailure& failure) {
      EXPECT_EQ(failure.what(), message);
      EXPECT_EQ(failure.Code, ExitBadUsage);
    }
  }
}

}  // namespace
