#include "packer/packed_movie.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CHUNKMOVIE_HAS_VECTOR_CODER 1
#endif

static_assert(std::endian::native == std::endian::little, "the group coders read chunks as little-endian words");

namespace {

constexpr std::uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t HighBits = 0x8080808080808080ull;
// Multiplying the per-byte flags (bit 0 of each byte) by this gathers the
// flag of byte i into bit 63 - i, that is bit 7 - i of the top byte.
constexpr std::uint64_t GatherFlags = 0x8040201008040201ull;

std::uint64_t LoadWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Bit 7 of every byte of the result is set when that byte of the difference is not zero.
std::uint64_t ChangedBytes(std::uint64_t difference) {
  return (((difference & LowSevenBits) + LowSevenBits) | difference) & HighBits;
}

// The mask byte of one group: bit 7 - i set when byte i changed.
std::uint8_t GroupMask(std::uint64_t changed) {
  return static_cast<std::uint8_t>(((changed >> 7) * GatherFlags) >> 56);
}

// The plain coder: the levels of the changed chunks are paired one by one.
std::size_t CodePortable(const std::uint8_t* frame, const std::uint8_t* previous, std::size_t groups,
                         std::uint8_t* mask, std::uint8_t* levels) {
  std::uint8_t* out = levels;
  bool pending = false;
  std::uint8_t waiting = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* chunks = frame + 8 * g;
    const std::uint8_t bits = GroupMask(ChangedBytes(LoadWord(chunks) ^ LoadWord(previous + 8 * g)));
    mask[g] = bits;
    if (bits == 0) continue;
    for (int b = 0; b < 8; ++b) {
      if ((bits & (0x80 >> b)) == 0) continue;
      const std::uint8_t level = chunks[b] & 0x0F;
      if (pending) {
        *out++ = static_cast<std::uint8_t>(waiting << 4 | level);
      } else {
        waiting = level;
      }
      pending = !pending;
    }
  }
  if (pending) *out++ = static_cast<std::uint8_t>(waiting << 4);
  return static_cast<std::size_t>(out - levels);
}

#ifdef CHUNKMOVIE_HAS_VECTOR_CODER

// The fast coder takes 32 chunks (four groups) at a time. One vector compare
// gives the four mask bytes; then one bit-extract per group moves the levels
// of its changed chunks together, one level a byte, and the next group's go
// right after them. Only the store position depends on the count of changed
// chunks, never a branch (such branches mispredict on real pictures). A last
// pass puts the levels two to a byte.
// Appends the chunks whose byte of changed is 0xFF, one a byte (the pairing
// pass keeps their low four bits).
__attribute__((target("bmi2,popcnt"))) inline std::uint8_t* AppendLevels(std::uint8_t* out, std::uint64_t chunks,
                                                                         std::uint64_t changed) {
  const std::uint64_t gathered = _pext_u64(chunks, changed);
  std::memcpy(out, &gathered, sizeof gathered);  // the level buffer has a word of slack
  return out + _mm_popcnt_u64(changed) / 8;
}

__attribute__((target("avx2,bmi2,popcnt"))) std::size_t CodeVector(const std::uint8_t* frame,
                                                                   const std::uint8_t* previous, std::size_t groups,
                                                                   std::uint8_t* mask, std::uint8_t* levels) {
  // Reverses the bytes of every group, so that the compare's bit mask comes out
  // with the group's first chunk in bit 7.
  const __m256i reverseGroups = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                                 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  const __m256i allOnes = _mm256_set1_epi8(-1);
  std::uint8_t* out = levels;

  std::size_t g = 0;
  for (; g + 4 <= groups; g += 4) {
    const __m256i chunks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + 8 * g));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previous + 8 * g));
    const __m256i same = _mm256_cmpeq_epi8(chunks, before);
    const auto bits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(same, reverseGroups)));
    std::memcpy(mask + g, &bits, sizeof bits);
    if (bits == 0) continue;
    alignas(32) std::uint64_t changed[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(changed), _mm256_xor_si256(same, allOnes));
    for (std::size_t k = 0; k < 4; ++k) out = AppendLevels(out, LoadWord(frame + 8 * (g + k)), changed[k]);
  }
  for (; g < groups; ++g) {
    const std::uint64_t chunks = LoadWord(frame + 8 * g);
    const std::uint64_t changed = ChangedBytes(chunks ^ LoadWord(previous + 8 * g));
    mask[g] = GroupMask(changed);
    out = AppendLevels(out, chunks, (changed >> 7) * 0xFF);
  }

  // Two levels a byte, the first in the high half; an odd last one pairs with 0.
  const std::size_t changedChunks = static_cast<std::size_t>(out - levels);
  levels[changedChunks] = 0;
  const std::size_t packed = (changedChunks + 1) / 2;
  const __m256i highThenLow = _mm256_set1_epi16(0x0110);  // byte pairs (a, b) become 16a + b
  std::size_t i = 0;
  for (; i + 16 <= packed; i += 16) {  // in place: each store lands behind the next load
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + 2 * i));
    const __m256i words = _mm256_maddubs_epi16(_mm256_and_si256(pairs, lowNibble), highThenLow);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + i), bytes);
  }
  for (; i < packed; ++i) levels[i] = static_cast<std::uint8_t>(levels[2 * i] << 4 | (levels[2 * i + 1] & 0x0F));
  return packed;
}

#endif

}  // namespace

GroupCoder BestGroupCoder() {
#ifdef CHUNKMOVIE_HAS_VECTOR_CODER
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
    return GroupCoder::Vector;
  }
#endif
  return GroupCoder::Portable;
}

FrameDeltaCoder::FrameDeltaCoder(std::size_t chunksPerFrame, GroupCoder coder)
    : coder_(coder == GroupCoder::Vector ? BestGroupCoder() : GroupCoder::Portable),
      mask_(chunksPerFrame / 8, 0), levels_(chunksPerFrame + sizeof(std::uint64_t), 0) {}

void FrameDeltaCoder::Code(const std::uint8_t* frame, const std::uint8_t* previous) {
#ifdef CHUNKMOVIE_HAS_VECTOR_CODER
  if (coder_ == GroupCoder::Vector) {
    levelBytes_ = CodeVector(frame, previous, mask_.size(), mask_.data(), levels_.data());
    return;
  }
#endif
  levelBytes_ = CodePortable(frame, previous, mask_.size(), mask_.data(), levels_.data());
}
