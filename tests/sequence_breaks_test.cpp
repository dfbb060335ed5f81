#include "platform/sequence_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A question may go in before a control sequence of its own, never inside a
// string of commands (an image) nor a character, and no closer than asked.
TEST(SequenceBreaks, ComeBeforeControlSequencesOutsideStrings) {
  const std::string braille = "\x1b[1;1H\xe2\xa3\xbf\xe2\xa3\xbf\x1b[38;5;15m\xe2\xa0\x81\x1b[2;1H\xe2\xa3\xbf";
  const std::string sixel = "\x1b[1;1H\x1bP9;1q#0;2;0;0;0#0!40~-\x1b\\\x1b[5;1H";
  const std::string kitty = "\x1b[1;1H\x1b_Ga=T,m=1;AAAA\x1b\\\x1b_Gm=0;AAAA\x1b\\";
  const struct {
    std::string Bytes;
    std::size_t Every;
    std::vector<std::size_t> Breaks;
  } cases[] = {
      {braille, 1, {12, 25}},
      {braille, 12, {12, 25}},
      {braille, 14, {25}},
      {braille, 100, {}},
      {sixel, 1, {sixel.size() - 6}},  // only after the image
      {kitty, 1, {}},                  // between the parts of one image there is none
      {"", 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SequenceBreaks(c.Bytes, c.Every), c.Breaks) << c.Every;
}

}  // namespace
