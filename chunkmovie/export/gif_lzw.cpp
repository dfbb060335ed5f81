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
    Start(extended, index);
  }

  // A pixel that shows the same with either index.
  void AddEither(std::uint8_t index, std::uint8_t alternate) {
    Entry& byAlternate = table_[row_ | alternate];
    if (byAlternate != 0) {
      row_ = byAlternate;
      return;
    }
    const Entry byIndex = table_[row_ | index];
    if (byIndex != 0) {
      row_ = byIndex;
      return;
    }
    Start(byAlternate, alternate);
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

  // Puts the string so far, which `extended` (its entry for `index`) does not
  // go on with, makes that its next code, and starts again from index.
  void Start(Entry& extended, std::uint8_t index) {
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
void CodeThree(std::vector<Entry>* tables, const std::uint8_t* indices, const std::uint8_t* alternates,
               std::size_t count, int minimumCodeSize, std::vector<std::uint8_t> (&out)[3]) {
  Coding<Entry> own(tables[0], minimumCodeSize, MakeRoom(out[0], count), indices[0]);
  Coding<Entry> other(tables[1], minimumCodeSize, MakeRoom(out[1], count), alternates[0]);
  Coding<Entry> mixed(tables[2], minimumCodeSize, MakeRoom(out[2], count), alternates[0]);
  for (std::size_t i = 1; i < count; ++i) {
    own.Add(indices[i]);
    other.Add(alternates[i]);
    mixed.AddEither(indices[i], alternates[i]);
  }
  out[0].resize(static_cast<std::size_t>(own.Finish() - out[0].data()));
  out[1].resize(static_cast<std::size_t>(other.Finish() - out[1].data()));
  out[2].resize(static_cast<std::size_t>(mixed.Finish() - out[2].data()));
}

}  // namespace

void GifLzwCoder::Code(const std::uint8_t* indices, std::size_t count, int minimumCodeSize,
                       std::vector<std::uint8_t>& out) {
  if (count == 0) return CodeNothing(minimumCodeSize, out);
  if (minimumCodeSize <= 4) return CodeOne(narrow_[0], indices, count, minimumCodeSize, out);
  CodeOne(wide_[0], indices, count, minimumCodeSize, out);
}

void GifLzwCoder::CodeThreeWays(const std::uint8_t* indices, const std::uint8_t* alternates, std::size_t count,
                                int minimumCodeSize, std::vector<std::uint8_t> (&out)[3]) {
  if (count == 0) {
    for (std::vector<std::uint8_t>& codes : out) CodeNothing(minimumCodeSize, codes);
    return;
  }
  if (minimumCodeSize <= 4) return CodeThree(narrow_, indices, alternates, count, minimumCodeSize, out);
  CodeThree(wide_, indices, alternates, count, minimumCodeSize, out);
}
