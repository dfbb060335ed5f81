/*
 * Each record is a mask with one bit per chunk, followed by four-bit levels for the set bits, two
 * to a byte. DecodePmv applies the records in turn to one running frame and copies it out after
 * each, so a chunk whose bit is clear keeps its earlier level. AsPacked brings a source frame to
 * the same form for comparison.
 */
#include "tests/pmv_decoder.h"

#include <bit>
#include <stdexcept>
#include <string>

PmvFrames DecodePmv(const std::vector<std::uint8_t>& bytes, std::size_t chunks, std::size_t frameCount,
                    UnusedHalfByte unused) {
  const std::size_t groups = chunks / 8;
  PmvFrames frames;
  std::vector<std::uint8_t> frame(chunks, 0);
  std::size_t at = 0;
  for (std::size_t f = 0; f < frameCount; ++f) {
    const auto record = [f] { return "record " + std::to_string(f + 1); };
    if (at + groups > bytes.size()) throw std::runtime_error("the mask of " + record() + " is cut off");
    const std::uint8_t* mask = bytes.data() + at;
    std::size_t changed = 0;
    for (std::size_t g = 0; g < groups; ++g) changed += static_cast<std::size_t>(std::popcount(mask[g]));
    const std::size_t levelStart = at + groups;
    // An odd count still takes a whole last byte: 5 changed chunks need 3 level bytes.
    if (levelStart + (changed + 1) / 2 > bytes.size()) {
      throw std::runtime_error("the levels of " + record() + " are cut off");
    }
    std::size_t level = 0;
    for (std::size_t i = 0; i < groups * 8; ++i) {
      // The top bit stands for a group's first chunk: chunk 10 is bit 0x20 of mask[1].
      if ((mask[i / 8] & (0x80 >> (i % 8))) == 0) continue;
      const std::uint8_t pair = bytes[levelStart + level / 2];
      frame[i] = level % 2 == 0 ? pair >> 4 : pair & 0x0F;
      ++level;
    }
    if (unused == UnusedHalfByte::MustBeZero && changed % 2 == 1 && (bytes[levelStart + changed / 2] & 0x0F) != 0) {
      throw std::runtime_error("the unused half byte of " + record() + " is not 0");
    }
    at = levelStart + (changed + 1) / 2;
    frames.push_back(frame);
  }
  if (at != bytes.size()) throw std::runtime_error("bytes after the last record");
  return frames;
}

std::vector<std::uint8_t> AsPacked(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> packed(frame.size(), 0);
  for (std::size_t i = 0; i < frame.size() / 8 * 8; ++i) packed[i] = frame[i] & 0x0F;
  return packed;
}
