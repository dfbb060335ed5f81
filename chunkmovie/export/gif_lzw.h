#pragma once
// The variable-length LZW code of a GIF picture's pixels (colour indices).
//
// Codes of `minimumCodeSize` bits (2 to 8) stand for the indices below
// 2^minimumCodeSize; the next two are the clear code and the end code, and
// each code after them stands for a string of indices met before: a string
// already in the table and the index that followed it. Codes start one bit
// wider than the minimum and grow a bit each time the table outgrows them, up
// to 12 bits (4096 codes); a full table takes no more strings and is never
// cleared (the code of a picture starts afresh). The codes are packed from the
// lowest bit of each byte up. The stream starts with a clear code and ends with
// the end code.

#include <cstddef>
#include <cstdint>
#include <vector>

class GifLzwCoder {
 public:
  // Appends the packed codes of `count` indices, each below 2^minimumCodeSize, to out.
  void Code(const std::uint8_t* indices, std::size_t count, int minimumCodeSize, std::vector<std::uint8_t>& out);
  // The same for two pictures of `count` indices at once, each into its own
  // out: one picture's steps go on while the other's wait for memory.
  void CodeTwo(const std::uint8_t* first, const std::uint8_t* second, std::size_t count, int minimumCodeSize,
               std::vector<std::uint8_t>& firstOut, std::vector<std::uint8_t>& secondOut);

 private:
  // For each picture coded at once, the code of each string followed by one
  // more index, at (string code << minimumCodeSize) + index; 0 where the table has none yet.
  std::vector<std::uint16_t> narrow_[2];  // for minimum code sizes up to 4
  std::vector<std::uint32_t> wide_[2];
};
