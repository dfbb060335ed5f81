#include "packer/frame_packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <set>
#include <thread>

#include "lib/exit_report.h"
#include "tests/fake_platform.h"
#include "tests/test_files.h"

namespace {

std::vector<Bytes> RandomFrames(std::size_t count, std::size_t chunks) {
  std::mt19937 random(3);
  std::vector<Bytes> frames;
  Bytes frame(chunks, 0);
  for (std::size_t f = 0; f < count; ++f) {
    for (std::size_t i = 0; i < chunks; ++i) {
      // Whole stretches still, others changing, so both halves of a frame see both.
      if ((i / 64 + f) % 3 != 0 && random() % 2 == 0) frame[i] = static_cast<std::uint8_t>(random());
    }
    frames.push_back(frame);
  }
  return frames;
}

// Packs every frame of the movie at path with FramePacker and checks each
// record against the plain whole-frame coder.
void ExpectRecordsOfThePlainCoder(const std::string& path, const std::vector<Bytes>& frames, bool helperExpected) {
  FakePlatform platform;
  const int code = RunProgram(platform, [&] {
    MovieHeader header;
    BinaryFile input = OpenChunkMovie(path, header);
    FramePacker packer(input, header);
    EXPECT_EQ(packer.UsesHelperThread(), helperExpected);
    FrameDeltaCoder plain(header.FrameBytes(), GroupCoder::Portable);
    Bytes previous(header.FrameBytes(), 0);
    std::set<std::size_t> cuts;
    for (const Bytes& frame : frames) {
      cuts.insert(packer.CutGroup());
      packer.PackNext();
      plain.Code(frame.data(), previous.data());
      ASSERT_EQ(packer.Mask(), plain.Mask());
      ASSERT_EQ(Bytes(packer.Levels(), packer.Levels() + packer.LevelBytes()),
                Bytes(plain.Levels(), plain.Levels() + plain.LevelBytes()));
      previous = frame;
    }
    // The cut moves after every frame; the records must not notice.
    EXPECT_EQ(cuts.size() > 1, helperExpected);
    input.Close();
  });
  EXPECT_EQ(code, 0) << platform.console;
}

TEST(FramePacker, LargeFramesOfARegularFileAreSplitAndGiveTheSameRecords) {
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{255, 255}, {128, 128}, {255, 65}}) {
    SCOPED_TRACE(std::to_string(x) + "x" + std::to_string(y));
    ScratchDir dir;
    const std::vector<Bytes> frames = RandomFrames(20, static_cast<std::size_t>(x * y));
    WriteFile(dir.Path("M.CMV"), MovieBytes(20, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), frames));
    ExpectRecordsOfThePlainCoder(dir.Path("M.CMV"), frames, true);
  }
}

TEST(FramePacker, SmallFramesArePackedInTurn) {
  ScratchDir dir;
  const std::vector<Bytes> frames = RandomFrames(5, 100 * 100);
  WriteFile(dir.Path("M.CMV"), MovieBytes(5, 100, 100, frames));
  ExpectRecordsOfThePlainCoder(dir.Path("M.CMV"), frames, false);
}

TEST(FramePacker, APipeIsReadInTurn) {
  ScratchDir dir;
  const std::string pipe = dir.Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<Bytes> frames = RandomFrames(3, 255 * 255);
  std::thread writer([&] { WriteFile(pipe, MovieBytes(3, 255, 255, frames)); });
  ExpectRecordsOfThePlainCoder(pipe, frames, false);
  writer.join();
}

}  // namespace
