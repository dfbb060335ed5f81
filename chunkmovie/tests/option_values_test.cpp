/*
 * Checks the readers of option values, which turn text into seconds, frame sizes and positive
 * numbers, and throw UsageFailure for text that is malformed or out of range.
 */
#include "chunkmovie/command_line/option_values.h"

#include <gtest/gtest.h>

#include "chunkmovie/command_line/command_failure.h"

namespace {

TEST(OptionValues, TimesInSecondsOrWithColons) {
  const std::pair<std::string, double> good[] = {
      {"90", 90},          {"1.5", 1.5},      {"0", 0},         {"1:30", 90},
      {"0:01:30.5", 90.5}, {"1:02:03", 3723}, {"100:00", 6000}, {"1e9", 1e9},
  };
  for (const auto& [text, seconds] : good) EXPECT_DOUBLE_EQ(ParseSeconds("start", text), seconds) << text;
  // The last entry is too large, not malformed: 277778 x 3600 is 1000000800 s, just above the 1e9
  // accepted in the table before.
  for (const std::string bad :
       {"", "-1", "+1", "1:", ":5", "1.5:30", "1:60", "1:2:3:4", "1s", "inf", "nan", "1e30", "277778:00:00"}) {
    EXPECT_THROW(ParseSeconds("start", bad), UsageFailure) << bad;
  }
}

TEST(OptionValues, FrameSizesWithinAByte) {
  EXPECT_EQ(ParseFrameSize("size", "80x50").Columns, 80);
  EXPECT_EQ(ParseFrameSize("size", "255X1").Rows, 1);
  // Both sides must lie within 1 to 255, so 0 and 256 fail.
  for (const std::string bad : {"80", "x50", "80x", "0x1", "1x256", "-1x5", "8 x5", "80x50x2", "1e2x5"}) {
    EXPECT_THROW(ParseFrameSize("size", bad), UsageFailure) << bad;
  }
}

TEST(OptionValues, PositiveNumbers) {
  EXPECT_DOUBLE_EQ(ParsePositive("rate", "35.043", 1e6), 35.043);
  EXPECT_DOUBLE_EQ(ParsePositive("rate", "1e6", 1e6), 1e6);
  // The limit itself passes, as 1e6 shows, but 1000000.5 does not.
  for (const std::string bad : {"0", "-1", "", "fast", "1e999", "1000000.5", "1e20"}) {
    EXPECT_THROW(ParsePositive("rate", bad, 1e6), UsageFailure) << bad;
  }
}

}  // namespace
