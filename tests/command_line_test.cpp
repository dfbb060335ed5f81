#include "lib/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/test_files.h"

namespace {

struct NumberCase {
  const char* Text;
  std::optional<std::uint16_t> Value;  // nothing: not a number
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << "'" << c.Text << "'"; }

class CommandNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(CommandNumber, ParsesTheSharedSyntax) { EXPECT_EQ(ParseCommandNumber(GetParam().Text), GetParam().Value); }

INSTANTIATE_TEST_SUITE_P(
    Table, CommandNumber,
    testing::Values(NumberCase{"12", 12}, NumberCase{"$1E", 30}, NumberCase{"$1e", 30}, NumberCase{"+7", 7},
                    NumberCase{"-1", 65535}, NumberCase{"65537", 1}, NumberCase{" 12", 12}, NumberCase{"   $10", 16},
                    NumberCase{"-$10", 65520}, NumberCase{"0", 0}, NumberCase{"2147483647", 0xFFFF},
                    NumberCase{"-2147483648", 0}, NumberCase{"$7FFFFFFF", 0xFFFF}, NumberCase{"-$80000000", 0},
                    NumberCase{"+", std::nullopt}, NumberCase{"-", std::nullopt}, NumberCase{"5x", std::nullopt},
                    NumberCase{"12 ", std::nullopt}, NumberCase{"$", std::nullopt}, NumberCase{"", std::nullopt},
                    NumberCase{" ", std::nullopt}, NumberCase{"$G", std::nullopt}, NumberCase{"1E", std::nullopt},
                    NumberCase{"2147483648", std::nullopt}, NumberCase{"-2147483649", std::nullopt},
                    NumberCase{"$FFFFFFFF", std::nullopt}, NumberCase{"$80000000", std::nullopt},
                    NumberCase{"$100000000", std::nullopt}, NumberCase{"99999999999999999999", std::nullopt},
                    NumberCase{"+-1", std::nullopt}, NumberCase{"$-1", std::nullopt}, NumberCase{"1 2", std::nullopt},
                    NumberCase{"OUT.DAT", std::nullopt}));

TEST(CommandLine, ArgumentsLeaveOutTheProgramName) {
  char program[] = "deltapress", first[] = "MOVIE.CMV", second[] = "5";
  char* argv[] = {program, first, second, nullptr};
  EXPECT_EQ(ArgumentsFromMain(3, argv), (Arguments{"MOVIE.CMV", "5"}));
}

struct OptionCase {
  const char* Parameter;
  char Letter;        // 0: the parameter is invalid
  const char* Value;  // what follows the letter
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << "'" << c.Parameter << "'"; }

class OptionSplit : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionSplit, GivesTheUpperCaseLetterAndTheRestOrEndsWithInvalidParameter) {
  const OptionCase& c = GetParam();
  CommandOption option{};
  const ToolRun run = RunBody([&] { option = SplitOption(c.Parameter); });
  if (c.Letter == 0) {
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_EQ(run.Console, std::string("\nError: Invalid parameter: ") + c.Parameter + "\n\n");
    return;
  }
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(option.Letter, c.Letter);
  EXPECT_EQ(option.Value, c.Value);
  EXPECT_EQ(option.Parameter, c.Parameter);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionSplit,
                         testing::Values(OptionCase{"/x40", 'X', "40"}, OptionCase{"/D$1E", 'D', "$1E"},
                                         OptionCase{"/Fast", 'F', "ast"}, OptionCase{"/f", 'F', ""},
                                         OptionCase{"/1", '1', ""}, OptionCase{"/", 0, ""}, OptionCase{"x40", 0, ""},
                                         OptionCase{"", 0, ""}, OptionCase{"-x40", 0, ""}));

TEST(CommandLine, AnOptionOrParameterThatIsNoNumberEndsWithTheWholeParameter) {
  const ToolRun option = RunBody([] { OptionNumber(SplitOption("/d1x")); });
  EXPECT_EQ(option.ExitCode, 255);
  EXPECT_EQ(option.Console, "\nError: Invalid parameter: /d1x\n\n");
  const ToolRun count = RunBody([] { ParameterNumber("12 "); });
  EXPECT_EQ(count.ExitCode, 255);
  EXPECT_EQ(count.Console, "\nError: Invalid parameter: 12 \n\n");

  std::uint16_t value = 0;
  EXPECT_EQ(RunBody([&] { value = OptionNumber(SplitOption("/B-1")); }).ExitCode, 0);
  EXPECT_EQ(value, 65535);
}

}  // namespace
