#pragma once
// A small PMV reader for the tests: it turns the records of a packed movie
// back into frames, so that packing can be checked to round-trip exactly.

#include <cstddef>
#include <cstdint>
#include <vector>

using PmvFrames = std::vector<std::vector<std::uint8_t>>;

// Decodes the records of one or more PMV files, concatenated in order, for
// frames of `chunks` chunks. Chunks after the last whole group stay 0.
// Throws std::runtime_error, saying where, when a record is cut off, an unused
// half byte is not 0 (unless ignored) or the bytes do not end exactly after
// the last record.
// The packer writes 0 into the unused half of a record's last level byte; a
// reader of other files passes Ignored.
enum class UnusedHalfByte { MustBeZero, Ignored };
PmvFrames DecodePmv(const std::vector<std::uint8_t>& bytes, std::size_t chunks, std::size_t frameCount,
                    UnusedHalfByte unused = UnusedHalfByte::MustBeZero);

// A frame as the packed movie holds it: the low four bits of every chunk in a
// whole group of eight, 0 after them.
std::vector<std::uint8_t> AsPacked(const std::vector<std::uint8_t>& frame);
