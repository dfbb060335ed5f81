#include "chunkmovie/export/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MostCodeBits = 12;
constexpr unsigned TableCodes = 1u << MostCodeBits;

// Codes packed into bytes from the lowest bit up, into room made beforehand.
class CodePacker {
 public:
  explicit CodePacker(std::uint8_t* to) : to_(to) {}
  void Put(unsigned code, int bits) {
    pending_ |= std::uint64_t{code} << pendingBits_;
    pendingBits_ += bits;
    if (pendingBits_ >= 32) {
      const auto word = static_cast<std::uint32_t>(pending_);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                     static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
      std::memcpy(to_, bytes, 4);
      to_ += 4;
      pending_ >>= 32;
      pendingBits_ -= 32;
    }
  }
  // The end of the bytes written.
  std::uint8_t* Flush() {
    for (; pendingBits_ > 0; pendingBits_ -= 8, pending_ >>= 8) *to_++ = static_cast<std::uint8_t>(pending_);
    return to_;
  }

 private:
  std::uint8_t* to_;
  std::uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

// Room in out for the codes of `count` indices, from its end: at most a code
// an index, and the clear and end codes.
std::uint8_t* MakeRoom(std::vector<std::uint8_t>& out, std::size_t count) {
  const std::size_t mostCodes = count + 2;
  const std::size_t start = out.size();
  out.resize(start + mostCodes * MostCodeBits / 8 + 8);
  return out.data() + start;
}

// One picture's coding, index by index. The table holds each code already
// shifted to the start of its row, so that going one index along a string
// costs one load: Entry must hold 4095 << minimumCodeSize.
template <typename Entry>
class Coding {
 public:
  Coding(std::vector<Entry>& table, int minimumCodeSize, std::uint8_t* to, std::uint8_t firstIndex)
      : table_(table), shift_(minimumCodeSize), packer_(to) {
    table_.assign(std::size_t{TableCodes} << shift_, 0);
    packer_.Put(ClearCode(), bits_);
    row_ = std::size_t{firstIndex} << shift_;
  }

  void Add(std::uint8_t index) {
    Entry& extended = table_[row_ | index];
    if (extended != 0) {
      row_ = extended;
      return;
    }
    packer_.Put(static_cast<unsigned>(row_ >> shift_), bits_);
    // A full table is kept as it is: the strings of a picture's first part
    // serve the rest of it better than a table started again.
    if (nextCode_ < TableCodes) {
      // The decoder adds each code's entry as it reads the code after: the
      // width grows once the code just given needs one more bit.
      if (nextCode_ == (1u << bits_)) ++bits_;
      extended = static_cast<Entry>(nextCode_++ << shift_);
    }
    row_ = std::size_t{index} << shift_;
  }

  // Puts the last string and the end code; the end of the bytes written.
  std::uint8_t* Finish() {
    packer_.Put(static_cast<unsigned>(row_ >> shift_), bits_);
    // The decoder adds an entry for the last code too, which may widen the end code.
    if (nextCode_ < TableCodes && nextCode_ == (1u << bits_)) ++bits_;
    packer_.Put(ClearCode() + 1, bits_);
    return packer_.Flush();
  }

 private:
  unsigned ClearCode() const { return 1u << shift_; }

  std::vector<Entry>& table_;
  int shift_;
  CodePacker packer_;
  int bits_ = shift_ + 1;
  unsigned nextCode_ = ClearCode() + 2;
  std::size_t row_ = 0;  // of the string so far
};

// A picture of no indices: a clear code and the end code.
void CodeNothing(int minimumCodeSize, std::vector<std::uint8_t>& out) {
  CodePacker packer(MakeRoom(out, 0));
  packer.Put(1u << minimumCodeSize, minimumCodeSize + 1);
  packer.Put((1u << minimumCodeSize) + 1, minimumCodeSize + 1);
  out.resize(static_cast<std::size_t>(packer.Flush() - out.data()));
}

template <typename Entry>
void CodeOne(std::vector<Entry>& table, const std::uint8_t* indices, std::size_t count, int minimumCodeSize,
             std::vector<std::uint8_t>& out) {
  Coding<Entry> coding(table, minimumCodeSize, MakeRoom(out, count), indices[0]);
  for (std::size_t i = 1; i < count; ++i) coding.Add(indices[i]);
  out.resize(static_cast<std::size_t>(coding.Finish() - out.data()));
}

template <typename Entry>
void CodeBoth(std::vector<Entry>* tables, const std::uint8_t* first, const std::uint8_t* second, std::size_t count,
              int minimumCodeSize, std::vector<std::uint8_t>& firstOut, std::vector<std::uint8_t>& secondOut) {
  Coding<Entry> one(tables[0], minimumCodeSize, MakeRoom(firstOut, count), first[0]);
  Coding<Entry> other(tables[1], minimumCodeSize, MakeRoom(secondOut, count), second[0]);
  for (std::size_t i = 1; i < count; ++i) {
    one.Add(first[i]);
    other.Add(second[i]);
  }
  firstOut.resize(static_cast<std::size_t>(one.Finish() - firstOut.data()));
  secondOut.resize(static_cast<std::size_t>(other.Finish() - secondOut.data()));
}

}  // namespace

void GifLzwCoder::Code(const std::uint8_t* indices, std::size_t count, int minimumCodeSize,
                       std::vector<std::uint8_t>& out) {
  if (count == 0) return CodeNothing(minimumCodeSize, out);
  if (minimumCodeSize <= 4) return CodeOne(narrow_[0], indices, count, minimumCodeSize, out);
  CodeOne(wide_[0], indices, count, minimumCodeSize, out);
}

void GifLzwCoder::CodeTwo(const std::uint8_t* first, const std::uint8_t* second, std::size_t count, int minimumCodeSize,
                          std::vector<std::uint8_t>& firstOut, std::vector<std::uint8_t>& secondOut) {
  if (count == 0) {
    CodeNothing(minimumCodeSize, firstOut);
    return CodeNothing(minimumCodeSize, secondOut);
  }
  if (minimumCodeSize <= 4) return CodeBoth(narrow_, first, second, count, minimumCodeSize, firstOut, secondOut);
  CodeBoth(wide_, first, second, count, minimumCodeSize, firstOut, secondOut);
}
