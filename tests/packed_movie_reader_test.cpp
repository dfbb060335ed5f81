/*
 * Checks the decoding of packed movie records from two sides. Hand-written records go through
 * cm_pmv_decode, while random movies made by FrameDeltaCoder are written to disk and read back
 * through PackedRecordReader, with DecodePmv as a second opinion. A record carries only changes,
 * so each read must land on the frame left by the one before, beginning from all zeros as the
 * coder did. The last test cuts such a movie at chosen bytes and checks both the outcome and the
 * frame kept.
 */
#include "lib/formats/packed_movie_reader.h"

#include <chunkmovie.h>
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "lib/formats/packed_movie.h"
#include "tests/pmv_decoder.h"
#include "tests/test_files.h"

namespace {

struct RecordCase {
  const char* What;
  Bytes Before;
  Bytes Record;
  Bytes After;
};

TEST(PackedMovieReader, ARecordPutsItsLevelsIntoTheChangedChunksInOrder) {
  // The highest mask bit stands for the first chunk of its group, and the high half of a level
  // byte is used first. 0x08 marks index 4, which takes 9 from 0x90; 0x41 marks indexes 1 and 7,
  // which take 1 and 2 from 0x12.
  const RecordCase cases[] = {
      {"nothing changed", {5, 5, 5, 5, 5, 5, 5, 5}, {0x00}, {5, 5, 5, 5, 5, 5, 5, 5}},
      {"one chunk from 0 to 9", {0, 0, 0, 0, 0, 0, 0, 0}, {0x08, 0x90}, {0, 0, 0, 0, 9, 0, 0, 0}},
      {"two levels in one byte", {0, 0, 0, 0, 0, 0, 0, 0}, {0x41, 0x12}, {0, 1, 0, 0, 0, 0, 0, 2}},
      {"an odd count ends on a half byte", {7, 7, 7, 7, 7, 7, 7, 7}, {0xE0, 0x34, 0x50}, {3, 4, 5, 7, 7, 7, 7, 7}},
      {"the second group",
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0x00, 0x81, 0xAB},
       {1, 1, 1, 1, 1, 1, 1, 1, 0xA, 1, 1, 1, 1, 1, 1, 0xB}},
      {"the tail after the last group is left",
       {0, 0, 0, 0, 0, 0, 0, 0, 6},
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {15, 15, 15, 15, 15, 15, 15, 15, 6}},
  };
  for (const RecordCase& c : cases) {
    Bytes frame = c.Before;
    const int width = static_cast<int>(frame.size());
    // The count returned is how far a caller moves to the next record, so it covers the mask and
    // the rounded-up levels: 0xE0 with three levels makes three bytes.
    ASSERT_EQ(cm_pmv_decode(c.Record.data(), c.Record.size(), frame.data(), width, 1), long(c.Record.size())) << c.What;
    EXPECT_EQ(frame, c.After) << c.What;
  }
}

// A packed movie of random frames, coded by the packer's own coder.
struct PackedFixture {
  std::vector<Bytes> Frames;
  Bytes Pmv;
  std::vector<std::size_t> RecordEnds;  // the offset after each record
};

PackedFixture RandomPackedMovie(std::size_t chunks, std::size_t frames, unsigned seed) {
  std::mt19937 random(seed);
  PackedFixture fixture;
  FrameDeltaCoder coder(chunks);
  Bytes previous(chunks, 0), frame(chunks, 0);
  for (std::size_t f = 0; f < frames; ++f) {
    const unsigned changeEvery = 1 + f % 5;  // from every chunk to a few
    for (std::uint8_t& chunk : frame) {
      // A redrawn chunk can get its old level again, so even with changeEvery at 1 some mask bits
      // may stay clear.
      if (random() % changeEvery == 0) chunk = static_cast<std::uint8_t>(random() % 16);
    }
    coder.Code(frame.data(), previous.data());
    // The mask goes first because its set bits tell a reader how many levels follow.
    fixture.Pmv.insert(fixture.Pmv.end(), coder.Mask().begin(), coder.Mask().end());
    fixture.Pmv.insert(fixture.Pmv.end(), coder.Levels(), coder.Levels() + coder.LevelBytes());
    fixture.RecordEnds.push_back(fixture.Pmv.size());
    fixture.Frames.push_back(frame);
    previous = frame;
  }
  return fixture;
}

BinaryFile OpenWritten(const ScratchDir& dir, const Bytes& bytes) {
  WriteFile(dir.Path("movie.pmv"), bytes);
  return *BinaryFile::OpenForReading(dir.Path("movie.pmv"));
}

TEST(PackedMovieReader, ReadsBackWhatThePackerCodedForEverySize) {
  ScratchDir dir;
  // Sizes of one group, with a tail, the viewer's screen and the largest frame.
  const std::pair<int, int> sizes[] = {{8, 1}, {10, 3}, {80, 50}, {255, 255}};
  for (const auto& [width, height] : sizes) {
    const std::size_t chunks = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    SCOPED_TRACE(std::to_string(chunks) + " chunks");
    const PackedFixture fixture = RandomPackedMovie(chunks, 12, static_cast<unsigned>(chunks));
    BinaryFile file = OpenWritten(dir, fixture.Pmv);
    PackedRecordReader reader(file, width, height);
    const PmvFrames independent = DecodePmv(fixture.Pmv, chunks, fixture.Frames.size());
    Bytes frame(chunks, 0);
    for (std::size_t f = 0; f < fixture.Frames.size(); ++f) {
      ASSERT_EQ(reader.ReadOnto(frame.data()), RecordEnd::Whole) << "frame " << f + 1;
      // Chunks after the last full group are drawn in the fixture but never stored: 10x3 has 30
      // chunks, so 24 are coded and 6 stay zero in the frame read. Hence the comparison with
      // AsPacked, not the raw fixture frame.
      EXPECT_EQ(frame, AsPacked(fixture.Frames[f])) << "frame " << f + 1;
      EXPECT_EQ(frame, independent[f]) << "frame " << f + 1;
    }
    EXPECT_EQ(reader.ReadOnto(frame.data()), RecordEnd::EndOfFile);
  }
}

TEST(PackedMovieReader, AFileCutInsideARecordSaysWhereAndKeepsTheFrameBefore) {
  ScratchDir dir;
  const std::size_t chunks = 40;  // 8x5: five mask bytes
  const PackedFixture fixture = RandomPackedMovie(chunks, 3, 7);
  const std::size_t third = fixture.RecordEnds[1];
  struct Cut {
    std::size_t Keep;
    RecordEnd Third;
  };
  // The third record starts where the second ends. The cut at third + 5 counts as inside the
  // levels only if that record changes at least one chunk, which another seed must keep true.
  const Cut cuts[] = {
      {third, RecordEnd::EndOfFile},        // on the boundary
      {third + 1, RecordEnd::CutInMask},    // one mask byte of five
      {third + 4, RecordEnd::CutInMask},    // one short of the mask
      {third + 5, RecordEnd::CutInLevels},  // the mask alone
      {fixture.Pmv.size() - 1, RecordEnd::CutInLevels},
      {fixture.Pmv.size(), RecordEnd::Whole},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE("keeping " + std::to_string(cut.Keep) + " of " + std::to_string(fixture.Pmv.size()) + " bytes");
    BinaryFile file = OpenWritten(dir, Bytes(fixture.Pmv.begin(), fixture.Pmv.begin() + cut.Keep));
    PackedRecordReader reader(file, 8, 5);
    Bytes frame(chunks, 0);
    ASSERT_EQ(reader.ReadOnto(frame.data()), RecordEnd::Whole);
    ASSERT_EQ(reader.ReadOnto(frame.data()), RecordEnd::Whole);
    EXPECT_EQ(reader.ReadOnto(frame.data()), cut.Third);
    // A cut record must leave no partial change, so the frame is still the second one, index 1.
    EXPECT_EQ(frame, AsPacked(fixture.Frames[cut.Third == RecordEnd::Whole ? 2 : 1]));
  }
}

}  // namespace
