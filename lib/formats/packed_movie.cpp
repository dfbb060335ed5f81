#include "lib/formats/packed_movie.h"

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

// The plain coder: the changed chunks are copied one by one.
std::size_t GatherPortable(const std::uint8_t* frame, const std::uint8_t* previous, std::size_t groups,
                           std::uint8_t* mask, std::uint8_t* changed) {
  std::uint8_t* out = changed;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* chunks = frame + 8 * g;
    const std::uint8_t bits = GroupMask(ChangedBytes(LoadWord(chunks) ^ LoadWord(previous + 8 * g)));
    mask[g] = bits;
    for (int b = 0; b < 8; ++b) {
      *out = chunks[b];  // kept only when the chunk changed: no branch to mispredict
      out += bits >> (7 - b) & 1;
    }
  }
  return static_cast<std::size_t>(out - changed);
}

std::size_t PairPortable(std::uint8_t* levels, std::size_t count, std::size_t from) {
  levels[count] = 0;  // an odd last level pairs with 0
  const std::size_t packed = (count + 1) / 2;
  for (std::size_t i = from; i < packed; ++i) {
    levels[i] = static_cast<std::uint8_t>(levels[2 * i] << 4 | (levels[2 * i + 1] & 0x0F));
  }
  return packed;
}

#ifdef CHUNKMOVIE_HAS_VECTOR_CODER

// The fast coder takes 32 chunks (four groups) at a time. One vector compare
// gives the four mask bytes; then one bit-extract per group moves its changed
// chunks together, and the next group's go right after them. Only the store
// position depends on the count of changed chunks, never a branch (such
// branches mispredict on real pictures).

// Appends the chunks whose byte of changed is 0xFF.
__attribute__((target("bmi2,popcnt"))) inline std::uint8_t* AppendChanged(std::uint8_t* out, std::uint64_t chunks,
                                                                          std::uint64_t changed) {
  const std::uint64_t gathered = _pext_u64(chunks, changed);
  std::memcpy(out, &gathered, sizeof gathered);  // GatherRoom leaves a word of slack
  return out + _mm_popcnt_u64(changed) / 8;
}

__attribute__((target("avx2,bmi2,popcnt"))) std::size_t GatherVector(const std::uint8_t* frame,
                                                                     const std::uint8_t* previous, std::size_t groups,
                                                                     std::uint8_t* mask, std::uint8_t* changed) {
  // Reverses the bytes of every group, so that the compare's bit mask comes out
  // with the group's first chunk in bit 7.
  const __m256i reverseGroups = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                                 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i allOnes = _mm256_set1_epi8(-1);
  std::uint8_t* out = changed;
  std::size_t g = 0;
  for (; g + 4 <= groups; g += 4) {
    const __m256i chunks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + 8 * g));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previous + 8 * g));
    const __m256i same = _mm256_cmpeq_epi8(chunks, before);
    const auto bits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(same, reverseGroups)));
    std::memcpy(mask + g, &bits, sizeof bits);
    if (bits == 0) continue;  // still parts of a picture come in long runs
    alignas(32) std::uint64_t changedBytes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(changedBytes), _mm256_xor_si256(same, allOnes));
    for (std::size_t k = 0; k < 4; ++k) out = AppendChanged(out, LoadWord(frame + 8 * (g + k)), changedBytes[k]);
  }
  for (; g < groups; ++g) {
    const std::uint64_t chunks = LoadWord(frame + 8 * g);
    const std::uint64_t changedBits = ChangedBytes(chunks ^ LoadWord(previous + 8 * g));
    mask[g] = GroupMask(changedBits);
    out = AppendChanged(out, chunks, (changedBits >> 7) * 0xFF);
  }
  return static_cast<std::size_t>(out - changed);
}

// Sixteen level bytes from 32 chunk bytes at a time, in place: each store lands
// behind the next load.
__attribute__((target("avx2"))) std::size_t PairVector(std::uint8_t* levels, std::size_t count) {
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  const __m256i highThenLow = _mm256_set1_epi16(0x0110);  // byte pairs (a, b) become 16a + b
  const std::size_t packed = (count + 1) / 2;
  std::size_t i = 0;
  for (; i + 16 <= count / 2; i += 16) {
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + 2 * i));
    const __m256i words = _mm256_maddubs_epi16(_mm256_and_si256(pairs, lowNibble), highThenLow);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + i), bytes);
  }
  PairPortable(levels, count, i);
  return packed;
}

// The wide coder takes 64 chunks (eight groups) at a time: one compare gives
// the changed chunks in chunk order, which one compress moves together, and a
// compare of the same chunks with each group's bytes reversed gives the eight
// mask bytes. The last groups are loaded under a mask, never past the frame.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) std::size_t GatherWide(const std::uint8_t* frame,
                                                                                      const std::uint8_t* previous,
                                                                                      std::size_t groups,
                                                                                      std::uint8_t* mask,
                                                                                      std::uint8_t* changed) {
  // Highest element first: in every 128-bit lane, bytes 7 to 0 and then 15 to 8.
  const __m512i reverseGroups =
      _mm512_set_epi64(0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607,
                       0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607);
  std::uint8_t* out = changed;
  for (std::size_t g = 0; g < groups; g += 8) {
    const std::size_t bytes = 8 * std::min<std::size_t>(8, groups - g);
    const __mmask64 inFrame = bytes == 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
    const __m512i chunks = _mm512_maskz_loadu_epi8(inFrame, frame + 8 * g);
    const __m512i before = _mm512_maskz_loadu_epi8(inFrame, previous + 8 * g);
    const __mmask64 differs = _mm512_cmpneq_epi8_mask(chunks, before);
    const std::uint64_t bits =
        _mm512_cmpneq_epi8_mask(_mm512_shuffle_epi8(chunks, reverseGroups), _mm512_shuffle_epi8(before, reverseGroups));
    if (bytes == 64) {
      std::memcpy(mask + g, &bits, sizeof bits);
    } else {
      std::memcpy(mask + g, &bits, bytes / 8);
    }
    if (differs == 0) continue;  // still parts of a picture come in long runs
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(differs, chunks));  // GatherRoom leaves a vector of slack
    out += _mm_popcnt_u64(differs);
  }
  return static_cast<std::size_t>(out - changed);
}

#endif

}  // namespace

bool RunsCoder(GroupCoder coder) {
  switch (coder) {
    case GroupCoder::Portable:
      return true;
#ifdef CHUNKMOVIE_HAS_VECTOR_CODER
    case GroupCoder::Vector:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case GroupCoder::Wide:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") && RunsCoder(GroupCoder::Vector);
#endif
    default:
      return false;
  }
}

GroupCoder BestGroupCoder() {
  for (const GroupCoder coder : {GroupCoder::Wide, GroupCoder::Vector}) {
    if (RunsCoder(coder)) return coder;
  }
  return GroupCoder::Portable;
}

std::size_t GatherChanges(GroupCoder coder, const std::uint8_t* frame, const std::uint8_t* previous, std::size_t groups,
                          std::uint8_t* mask, std::uint8_t* changed) {
#ifdef CHUNKMOVIE_HAS_VECTOR_CODER
  if (coder == GroupCoder::Wide) return GatherWide(frame, previous, groups, mask, changed);
  if (coder == GroupCoder::Vector) return GatherVector(frame, previous, groups, mask, changed);
#endif
  return GatherPortable(frame, previous, groups, mask, changed);
}

std::size_t PairLevels(GroupCoder coder, std::uint8_t* levels, std::size_t count) {
#ifdef CHUNKMOVIE_HAS_VECTOR_CODER
  if (coder != GroupCoder::Portable) return PairVector(levels, count);
#endif
  return PairPortable(levels, count, 0);
}

FrameDeltaCoder::FrameDeltaCoder(std::size_t chunksPerFrame, GroupCoder coder)
    : coder_(RunsCoder(coder) ? coder : GroupCoder::Portable), mask_(chunksPerFrame / 8, 0),
      levels_(GatherRoom(chunksPerFrame / 8), 0) {}

void FrameDeltaCoder::Code(const std::uint8_t* frame, const std::uint8_t* previous) {
  const std::size_t changed = GatherChanges(coder_, frame, previous, mask_.size(), mask_.data(), levels_.data());
  levelBytes_ = PairLevels(coder_, levels_.data(), changed);
}
