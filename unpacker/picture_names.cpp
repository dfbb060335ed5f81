#include "unpacker/picture_names.h"

#include <array>

#include "lib/path_split.h"

namespace {

constexpr unsigned NameAndDigits = 8;

struct DigitsRow {
  unsigned FramesBelow;  // the row holds frame counts up to this one, exclusive
  unsigned Digits;
};

// Frame count to digits; 0 frames and every count from 1000 on take four.
constexpr std::array<DigitsRow, 3> DigitsTable = {{
    {10, 1},
    {100, 2},
    {1000, 3},
}};

unsigned DigitsFor(std::uint16_t frameCount) {
  if (frameCount == 0) return 4;
  for (const DigitsRow& row : DigitsTable) {
    if (frameCount < row.FramesBelow) return row.Digits;
  }
  return 4;
}

}  // namespace

PictureNames::PictureNames(const std::string& outputBase, std::uint16_t frameCount) : digits_(DigitsFor(frameCount)) {
  const PathParts parts = SplitPath(outputBase);  // the extension is dropped
  prefix_ = parts.Directory + parts.Name.substr(0, NameAndDigits - digits_);
}

std::string PictureNames::NameOf(unsigned frameNumber) const {
  std::string number = std::to_string(frameNumber);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return prefix_ + number.substr(number.size() - digits_) + ".pcx";
}
