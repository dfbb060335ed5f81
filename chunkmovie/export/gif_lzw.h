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
  // Three codings of one picture of `count` pixels, each pixel with an index
  // and an alternate that shows the same (the transparent index, or the index
  // itself), into out[0] to out[2]: the indices; the alternates; and a mix,
  // where a pixel takes its alternate while that goes on with the string so
  // far, else its index while that does, and a new string starts from its
  // alternate. They are coded side by side, one coding's steps going on
  // while another's wait for memory.
  void CodeThreeWays(const std::uint8_t* indices, const std::uint8_t* alternates, std::size_t count,
                     int minimumCodeSize, std::vector<std::uint8_t> (&out)[3]);

 private:
  // For each coding at once, the code of each string followed by one more
  // index, at (string code << minimumCodeSize) + index; 0 where the table has none yet.
  std::vector<std::uint16_t> narrow_[3];  // for minimum code sizes up to 4
  std::vector<std::uint32_t> wide_[3];
};
