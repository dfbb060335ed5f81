#include "packer/frame_packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <thread>

#include "lib/exit_report.h"
#include "packer/deltapress.h"
#include "tests/console_text.h"
#include "tests/fake_platform.h"
#include "tests/pmv_decoder.h"
#include "tests/test_files.h"

namespace {

std::vector<Bytes> RandomFrames(std::size_t count, std::size_t chunks) {
  std::mt19937 random(3);
  std::vector<Bytes> frames;
  Bytes frame(chunks, 0);
  for (std::size_t f = 0; f < count; ++f) {
    for (std::size_t i = 0; i < chunks; ++i) {
      // Whole stretches still, others changing, so every share of a batch sees both.
      if ((i / 64 + f) % 3 != 0 && random() % 2 == 0) frame[i] = static_cast<std::uint8_t>(random());
    }
    frames.push_back(frame);
  }
  return frames;
}

struct Layout {
  unsigned Threads;           // what the packer runs with
  std::size_t Frames;         // per batch
  std::size_t HandedOut = 0;  // records checked before the run ended
};

// Packs the movie at path with FramePacker and checks each record against the
// plain whole-frame coder, up to the frames given (all, unless the file is
// short); returns how the packer ran and how the run ended.
std::pair<Layout, ToolRun> PackAndCompare(const std::string& path, const std::vector<Bytes>& frames,
                                          PackerThreads threads) {
  Layout layout{};
  const ToolRun run = RunBody([&] {
    MovieHeader header;
    BinaryFile input = OpenChunkMovie(path, header);
    FramePacker packer(input, header, threads);
    layout = {packer.ThreadCount(), packer.BatchFrames()};
    FrameDeltaCoder plain(header.FrameBytes(), GroupCoder::Portable);
    Bytes previous(header.FrameBytes(), 0);
    for (unsigned frame = 0; frame < header.FrameCount; ++frame) {
      packer.PackNext();
      ASSERT_LT(frame, frames.size()) << "a frame past the end of the file was handed out";
      plain.Code(frames[frame].data(), previous.data());
      ASSERT_EQ(Bytes(packer.Mask(), packer.Mask() + packer.MaskBytes()), plain.Mask()) << "frame " << frame;
      ASSERT_EQ(Bytes(packer.Levels(), packer.Levels() + packer.LevelBytes()),
                Bytes(plain.Levels(), plain.Levels() + plain.LevelBytes()))
          << "frame " << frame;
      previous = frames[frame];
      ++layout.HandedOut;
    }
    input.Close();
  });
  return {layout, run};
}

std::size_t Chunks(int x, int y) { return static_cast<std::size_t>(x * y); }

TEST(FramePacker, BatchesOfAnySizeGiveTheRecordsOfThePlainCoder) {
  struct Case {
    int X, Y;
    PackerThreads Threads;
    Layout Expected;
  };
  // 20 frames: batches that end exactly, a short last batch, more workers
  // than batches, batches of one frame, one worker keeping each batch's last
  // frame for the next, a ring of slots shorter than the movie.
  const Case cases[] = {
      {255, 255, {4, 3 * Chunks(255, 255)}, {4, 3}},
      {255, 255, {3, 5 * Chunks(255, 255) + 7}, {3, 5}},
      {128, 128, {4, 2 * Chunks(128, 128)}, {4, 2}},
      {255, 65, {2, Chunks(255, 65)}, {2, 1}},
      {31, 9, {3, 4 * Chunks(31, 9)}, {3, 4}},
      {80, 50, {3, 7 * Chunks(80, 50)}, {3, 7}},
      {80, 50, {1, 3 * Chunks(80, 50)}, {1, 3}},
      {80, 50, {2, Chunks(80, 50), 0, 12 * Chunks(80, 50)}, {2, 1}},  // twelve slots, woken three batches at a time
      {80, 50, {3, Chunks(80, 50), 0, 40 * Chunks(80, 50)}, {3, 1}},  // more slots than batches
      {255, 255, {0, 3 * Chunks(255, 255)}, {0, 3}},                  // no worker: all packed by the caller
      {255, 255, {4, 10 * Chunks(255, 255) + 1}, {0, 4}},  // under two batches: no worker, batches of 256 KiB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "x" + std::to_string(c.Y) + ", " + std::to_string(c.Threads.Count) + " threads");
    ScratchDir dir;
    const std::vector<Bytes> frames = RandomFrames(20, Chunks(c.X, c.Y));
    WriteFile(dir.Path("M.CMV"),
              MovieBytes(20, static_cast<std::uint8_t>(c.X), static_cast<std::uint8_t>(c.Y), frames));
    const auto [layout, run] = PackAndCompare(dir.Path("M.CMV"), frames, c.Threads);
    EXPECT_EQ(run.ExitCode, 0) << run.Console;
    EXPECT_EQ(layout.Threads, c.Expected.Threads);
    EXPECT_EQ(layout.Frames, c.Expected.Frames);
  }
}

TEST(FramePacker, APipeIsReadInTurn) {
  ScratchDir dir;
  const std::string pipe = dir.Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<Bytes> frames = RandomFrames(6, Chunks(255, 255));
  std::thread writer([&] { WriteFile(pipe, MovieBytes(6, 255, 255, frames)); });
  const auto [layout, run] = PackAndCompare(pipe, frames, {4, Chunks(255, 255)});
  writer.join();
  EXPECT_EQ(run.ExitCode, 0) << run.Console;
  EXPECT_EQ(layout.Threads, 0u);
  EXPECT_EQ(layout.Frames, 1u);
}

// 20 frames in batches of 6 over 3 workers (two frames each): wherever the
// file ends, the frames before the cut come out whole and then the run ends
// with 100, as when the frames are read one after another; later shares that
// fail too do not matter.
TEST(FramePacker, AFileEndingInsideABatchHandsOutTheFramesBeforeTheCut) {
  const std::size_t chunks = Chunks(255, 255);
  const std::vector<Bytes> frames = RandomFrames(20, chunks);
  const Bytes movie = MovieBytes(20, 255, 255, frames);
  for (const std::size_t framesWhole : {0u, 6u, 12u, 13u, 15u, 17u, 19u}) {
    for (const std::size_t into : {std::size_t{0}, chunks / 2 + 3}) {
      SCOPED_TRACE(std::to_string(framesWhole) + " frames and " + std::to_string(into) + " bytes");
      ScratchDir dir;
      WriteFile(
          dir.Path("M.CMV"),
          Bytes(movie.begin(), movie.begin() + static_cast<long>(MovieHeaderBytes + framesWhole * chunks + into)));
      const std::vector<Bytes> whole(frames.begin(), frames.begin() + static_cast<long>(framesWhole));
      const auto [layout, run] = PackAndCompare(dir.Path("M.CMV"), whole, {3, 6 * chunks});
      EXPECT_EQ(layout.Threads, 3u);
      EXPECT_EQ(layout.HandedOut, framesWhole);
      EXPECT_EQ(run.ExitCode, 100) << run.Console;
      EXPECT_EQ(run.Console, "\nError 100: Disk read error\n");
    }
  }
}

// Small frames are read seventy to a system call: a file ending inside such
// a batch still hands out every frame before the cut, those of the batch too.
TEST(FramePacker, AFileEndingInsideARunOfSmallFramesHandsOutTheFramesBeforeTheCut) {
  const std::size_t chunks = Chunks(80, 50);
  const std::vector<Bytes> frames = RandomFrames(200, chunks);
  const Bytes movie = MovieBytes(200, 80, 50, frames);
  for (const std::size_t framesWhole : {0u, 1u, 15u, 16u, 17u, 63u, 100u, 141u, 199u}) {
    SCOPED_TRACE(std::to_string(framesWhole) + " frames");
    ScratchDir dir;
    WriteFile(dir.Path("M.CMV"),
              Bytes(movie.begin(), movie.begin() + static_cast<long>(MovieHeaderBytes + framesWhole * chunks + 9)));
    const std::vector<Bytes> whole(frames.begin(), frames.begin() + static_cast<long>(framesWhole));
    const auto [layout, run] = PackAndCompare(dir.Path("M.CMV"), whole, {3, 70 * chunks});
    EXPECT_EQ(layout.Threads, 3u);
    EXPECT_EQ(layout.HandedOut, framesWhole);
    EXPECT_EQ(run.ExitCode, 100) << run.Console;
    EXPECT_EQ(run.Console, "\nError 100: Disk read error\n");
  }
}

// The whole tool on a movie large enough for the worker threads: the records
// and spinner steps before a cut inside a batch are out when it ends with 100.
TEST(FramePacker, DeltaPressOnALargeShortMovieWritesTheRecordsBeforeTheCut) {
  const std::size_t chunks = Chunks(255, 255);
  // 26 MB: over the size from which the tool packs with worker threads.
  const std::vector<Bytes> frames = RandomFrames(400, chunks);
  const Bytes movie = MovieBytes(400, 255, 255, frames);
  ScratchDir dir;
  const std::size_t framesWhole = 397;
  WriteFile(dir.Path("M.CMV"),
            Bytes(movie.begin(), movie.begin() + static_cast<long>(MovieHeaderBytes + framesWhole * chunks + 100)));
  const ToolRun run = RunTool(RunDeltaPress, {dir.Path("M.CMV")});
  EXPECT_EQ(run.ExitCode, 100);
  EXPECT_EQ(run.Console, "Frames quantity: 400\nX size: 255\nY size: 255\nPacking movie...  " +
                             SpinnerTurns(framesWhole) + "\nError 100: Disk read error\n");
  std::vector<Bytes> expected;
  for (std::size_t f = 0; f < framesWhole; ++f) expected.push_back(AsPacked(frames[f]));
  EXPECT_EQ(DecodePmv(ReadFile(dir.Path("M.pmv")), chunks, framesWhole), expected);
}

}  // namespace
