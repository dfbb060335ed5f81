/*
 * Checks the progress text by itself, then the bar that draws it on captured streams. The text
 * tests pass frames done, an optional total and seconds, with a width limit. The bar tests let the
 * bar go out of scope before reading standard error, because its last erase is written only then.
 */
#include "chunkmovie/command_line/progress_bar.h"

#include <gtest/gtest.h>

namespace {

// Marks are cut down and seconds rounded up: 523 of 1051 fills 14.9 of 30 places and shows 14, and
// the 528 frames left at 523 a second take 1.01 s and show 0:02.
TEST(ProgressLine, ShowsFramesRateAndTimeLeft) {
  const struct {
    ProgressState State;
    std::string Line;
  } cases[] = {
      {{523, 1051, 1.0}, "[##############                ] 523/1051 frames  523 fps  0:02 left"},
      {{0, 1051, 0.0}, "[                              ] 0/1051 frames"},
      {{1051, 1051, 2.0}, "[##############################] 1051/1051 frames  526 fps  0:00 left"},
      {{40, std::nullopt, 2.0}, "40 frames  20 fps"},  // no total: no bar, no time left
      {{7200, 14400, 1.0}, "[###############               ] 7200/14400 frames  7200 fps  0:01 left"},
      {{10, 100000, 1.0}, "[                              ] 10/100000 frames  10 fps  2:46:39 left"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressLine(c.State, 79), c.Line);
}

TEST(ProgressLine, NeverWiderThanAsked) { EXPECT_EQ(ProgressLine({523, 1051, 1.0}, 20).size(), 20u); }

TEST(ProgressBar, DrawsOnlyOnATerminalAndNotWhenQuiet) {
  for (const auto& [terminal, quiet, drawn] :
       {std::tuple{true, false, true}, {false, false, false}, {true, true, false}}) {
    CapturedStreams streams;
    streams.terminal = terminal;
    {
      ProgressBar bar(streams, quiet);
      bar.SetTotal(10);
      bar.Update(3);
    }
    EXPECT_EQ(!streams.err.empty(), drawn) << terminal << quiet;
    if (drawn) {
      EXPECT_NE(streams.err.find("3/10 frames"), std::string::npos);
      EXPECT_TRUE(streams.err.starts_with("\r\x1b[K")) << "each drawing starts on a clean line";
      // A lone 4-byte erase would both start and end the output, so the size must exceed it.
      EXPECT_TRUE(streams.err.ends_with("\r\x1b[K") && streams.err.size() > 6) << "the bar is erased at the end";
    }
  }
}

TEST(ProgressBar, FitsANarrowTerminal) {
  for (std::size_t columns : {1u, 12u, 40u, 200u}) {
    CapturedStreams streams;
    streams.terminal = true;
    streams.columns = columns;
    {
      ProgressBar bar(streams, false);
      bar.SetTotal(3000);
      bar.Update(1455);
    }
    const std::string erase = "\r\x1b[K";
    ASSERT_TRUE(streams.err.starts_with(erase));
    // Takes what stands between the first erase and the last; this needs a single drawing.
    const std::string line = streams.err.substr(erase.size(), streams.err.size() - 2 * erase.size());
    EXPECT_FALSE(line.empty());
    // At one column the bound becomes 2, so exactly one character is expected.
    EXPECT_LT(line.size(), std::max<std::size_t>(columns, 2)) << "a line that fills the terminal wraps: " << line;
    EXPECT_LE(line.size(), 79u);
  }
}

}  // namespace
