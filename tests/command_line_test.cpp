#include "lib/command_line.h"

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
