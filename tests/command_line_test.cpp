/*
 * Tests the shared reading of command lines: numbers in two ranges, the split of an option into
 * letter and value, and the ending on a bad parameter. Numbers are checked against a 32-bit range
 * but returned as 16 bits, so the table separates texts that are refused from values that wrap.
 * ParseCommandNumber answers a bad text with an empty result, whereas SplitOption, OptionNumber
 * and ParameterNumber end the program. Those calls go through RunBody, which hands back the exit
 * code and the console text.
 */
#include "lib/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/test_files.h"

namespace {

struct NumberCase {
  const char* Text;
  std::optional<std::uint16_t> Signed;  // in the signed 32-bit range; nothing: not a number
  std::optional<std::uint16_t> All32;   // hexadecimal digits may use all 32 bits
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << "'" << c.Text << "'"; }

class CommandNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(CommandNumber, ParsesTheSharedSyntaxInEitherRange) {
  EXPECT_EQ(ParseCommandNumber(GetParam().Text, NumberRange::Signed32), GetParam().Signed);
  EXPECT_EQ(ParseCommandNumber(GetParam().Text, NumberRange::HexAll32), GetParam().All32);
}

constexpr std::optional<std::uint16_t> None = std::nullopt;

// Accepted values keep their low 16 bits: 65537 gives 1 and -$10 gives 65520. Spaces may come
// before the number but not after it, and a sign goes before the $, not behind it. The minus is
// applied to the full 32 bits, so -$FFFFFFFF gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandNumber,
    testing::Values(NumberCase{"12", 12, 12}, NumberCase{"$1E", 30, 30}, NumberCase{"$1e", 30, 30},
                    NumberCase{"+7", 7, 7}, NumberCase{"-1", 65535, 65535}, NumberCase{"65537", 1, 1},
                    NumberCase{" 12", 12, 12}, NumberCase{"   $10", 16, 16}, NumberCase{"-$10", 65520, 65520},
                    NumberCase{"0", 0, 0}, NumberCase{"2147483647", 0xFFFF, 0xFFFF}, NumberCase{"-2147483648", 0, 0},
                    NumberCase{"$7FFFFFFF", 0xFFFF, 0xFFFF}, NumberCase{"-$80000000", 0, 0},
                    // Only hexadecimal digits reach past the signed range, and only where the range allows.
                    NumberCase{"$FFFFFFFF", None, 65535}, NumberCase{"$FFFF0010", None, 16},
                    NumberCase{"$80000000", None, 0}, NumberCase{"-$FFFFFFFF", None, 1},
                    NumberCase{"$100000000", None, None}, NumberCase{"4294967295", None, None},
                    NumberCase{"2147483648", None, None}, NumberCase{"-2147483649", None, None},
                    NumberCase{"99999999999999999999", None, None}, NumberCase{"$FFFFFFFFFFFFFFFFF", None, None},
                    NumberCase{"+", None, None}, NumberCase{"-", None, None}, NumberCase{"5x", None, None},
                    NumberCase{"12 ", None, None}, NumberCase{"$", None, None}, NumberCase{"", None, None},
                    NumberCase{" ", None, None}, NumberCase{"$G", None, None}, NumberCase{"1E", None, None},
                    NumberCase{"+-1", None, None}, NumberCase{"$-1", None, None}, NumberCase{"1 2", None, None},
                    NumberCase{"OUT.DAT", None, None}));

TEST(CommandLine, ArgumentsLeaveOutTheProgramName) {
  // Arrays are needed because argv points to writable characters, to which a string literal does
  // not convert.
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
  // The assignment happens only if SplitOption returns. After an invalid parameter the option
  // still holds its initial zeros, so that branch checks the run alone.
  const ToolRun run = RunBody([&] { option = SplitOption(c.Parameter); });
  if (c.Letter == 0) {
    EXPECT_EQ(run.ExitCode, 255);
    EXPECT_EQ(run.Console, std::string("\nError: Invalid parameter: ") + c.Parameter + "\n\n");
    return;
  }
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(option.Letter, c.Letter);
  EXPECT_EQ(option.Value, c.Value);
  // The whole parameter is kept as typed, because a later number error quotes it with its slash
  // and its original letter case.
  EXPECT_EQ(option.Parameter, c.Parameter);
}

// The character after the slash need not be a letter, as /1 shows; refusing unknown ones is left
// to the caller. A dash does not start an option.
INSTANTIATE_TEST_SUITE_P(Table, OptionSplit,
                         testing::Values(OptionCase{"/x40", 'X', "40"}, OptionCase{"/D$1E", 'D', "$1E"},
                                         OptionCase{"/Fast", 'F', "ast"}, OptionCase{"/f", 'F', ""},
                                         OptionCase{"/1", '1', ""}, OptionCase{"/", 0, ""}, OptionCase{"x40", 0, ""},
                                         OptionCase{"", 0, ""}, OptionCase{"-x40", 0, ""}));

TEST(CommandLine, AnOptionOrParameterThatIsNoNumberEndsWithTheWholeParameter) {
  // The split itself succeeds, giving D and "1x"; it is OptionNumber that ends the run.
  const ToolRun option = RunBody([] { OptionNumber(SplitOption("/d1x"), NumberRange::HexAll32); });
  EXPECT_EQ(option.ExitCode, 255);
  EXPECT_EQ(option.Console, "\nError: Invalid parameter: /d1x\n\n");
  const ToolRun count = RunBody([] { ParameterNumber("12 ", NumberRange::Signed32); });
  EXPECT_EQ(count.ExitCode, 255);
  EXPECT_EQ(count.Console, "\nError: Invalid parameter: 12 \n\n");

  std::uint16_t value = 0;
  // The number leaves through the captured variable, since RunBody returns the run's outcome. -1
  // wraps to 65535.
  EXPECT_EQ(RunBody([&] { value = OptionNumber(SplitOption("/B-1"), NumberRange::HexAll32); }).ExitCode, 0);
  EXPECT_EQ(value, 65535);
}

}  // namespace
