// The PMV conformance cases of tests/conformance/ (described in its
// README.md), read by chunkmovie.h straight from the bytes and by the tools'
// record reader from the files: both give the expected frames and find the
// cut where there is one.
#include <chunkmovie.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/formats/packed_movie_reader.h"
#include "tests/test_files.h"

namespace {

// One conformance movie: Name is the stem shared by its PMV file or files and by the CMV file
// holding the expected frames.
struct ConformanceCase {
  const char* Name;
  int Files;      // 0: NAME.pmv alone; otherwise NAME01.pmv to NAMEnn.pmv
  RecordEnd End;  // how the last file ends
};

const ConformanceCase Cases[] = {
    {"records", 0, RecordEnd::EndOfFile},  {"tail", 0, RecordEnd::EndOfFile},
    {"split", 3, RecordEnd::EndOfFile},    {"empty", 0, RecordEnd::EndOfFile},
    {"cut_mask", 0, RecordEnd::CutInMask}, {"cut_levels", 0, RecordEnd::CutInLevels},
};

std::string CasePath(const std::string& file) {
  return std::string(CHUNKMOVIE_SOURCE_DIR) + "/tests/conformance/" + file;
}

// Gives the paths in playing order, which both tests rely on because a record only changes the
// frame left by the record before it.
std::vector<std::string> PmvFiles(const ConformanceCase& c) {
  if (c.Files == 0) return {CasePath(std::string(c.Name) + ".pmv")};
  std::vector<std::string> files;
  // Numbers below ten get a leading zero, so the three files of "split" are split01.pmv,
  // split02.pmv and split03.pmv.
  for (int n = 1; n <= c.Files; ++n)
    files.push_back(CasePath(c.Name + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".pmv"));
  return files;
}

struct Expected {
  cm_header Header{};
  std::vector<Bytes> Frames;
};

// Reads the unpacked movie beside the PMV files. For a cut case it holds just the frames whose
// records are whole, since both tests compare the complete list.
Expected ExpectedFrames(const ConformanceCase& c) {
  const Bytes movie = ReadFile(CasePath(std::string(c.Name) + ".cmv"));
  Expected expected;
  EXPECT_EQ(cm_read_header(movie.data(), movie.size(), &expected.Header), 0);
  // The header's frame count has to match the bytes present, or the slicing below would run past
  // the end of the movie.
  EXPECT_EQ(cm_whole_frames(&expected.Header, movie.size()), expected.Header.frames);
  const std::size_t frameBytes = static_cast<std::size_t>(expected.Header.width * expected.Header.height);
  for (unsigned f = 0; f < expected.Header.frames; ++f) {
    // Frames lie back to back after the header: with 16-byte frames, frame 2 starts 32 bytes past
    // it.
    const auto start = movie.begin() + static_cast<long>(CM_HEADER_BYTES + f * frameBytes);
    expected.Frames.emplace_back(start, start + static_cast<long>(frameBytes));
  }
  return expected;
}

TEST(Conformance, TheLibraryReadsEveryCaseIntoItsFrames) {
  for (const ConformanceCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const Expected expected = ExpectedFrames(c);
    Bytes bytes;
    for (const std::string& file : PmvFiles(c)) {
      const Bytes part = ReadFile(file);
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    // Starts all zero, the state the first record is decoded against, and is never cleared between
    // records.
    Bytes frame(expected.Frames.empty() ? 0 : expected.Frames[0].size(), 0);
    std::vector<Bytes> frames;
    std::size_t at = 0;
    long used;
    // Each positive result is the length of one record, which moves the position to the next.
    while ((used = cm_pmv_decode(bytes.data() + at, bytes.size() - at, frame.data(), expected.Header.width,
                                 expected.Header.height)) > 0) {
      at += static_cast<std::size_t>(used);
      frames.push_back(frame);
    }
    // Zero ends the loop for a clean end and for a cut alike; only the bytes left over, checked
    // below, tell them apart.
    EXPECT_EQ(used, 0);
    EXPECT_EQ(frames, expected.Frames);
    EXPECT_EQ(at < bytes.size(), c.End != RecordEnd::EndOfFile) << at << " of " << bytes.size() << " bytes read";
  }
}

TEST(Conformance, TheToolsReaderReadsEveryCaseFileByFileOntoOneFrame) {
  for (const ConformanceCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const Expected expected = ExpectedFrames(c);
    // Declared outside the file loop so that the first record of split02.pmv builds on the last
    // frame of split01.pmv.
    Bytes frame(static_cast<std::size_t>(expected.Header.width * expected.Header.height), 0);
    std::vector<Bytes> frames;
    // Overwritten by each file, so the check after the loop sees how the last one ended.
    RecordEnd end = RecordEnd::EndOfFile;
    for (const std::string& name : PmvFiles(c)) {
      std::optional<BinaryFile> file = BinaryFile::OpenForReading(name);
      ASSERT_TRUE(file.has_value()) << name;
      PackedRecordReader reader(*file, expected.Header.width, expected.Header.height);
      while ((end = reader.ReadOnto(frame.data())) == RecordEnd::Whole) frames.push_back(frame);
    }
    EXPECT_EQ(frames, expected.Frames);
    EXPECT_EQ(end, c.End);
  }
}

}  // namespace
