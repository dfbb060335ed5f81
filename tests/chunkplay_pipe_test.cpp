// chunkplay reading its movie from a FIFO, as a real process: the spinner
// must step for a frame as soon as that frame has arrived, while the writer
// still holds back the rest.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/test_files.h"

namespace {

const std::string ChunkPlay = std::string(CHUNKMOVIE_PROGRAM_DIR) + "/chunkplay";

// What the child printed until `text` showed up or the time ran out.
std::string ReadUntil(std::FILE* child, std::string_view text, std::chrono::milliseconds patience) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fileno(child), POLLIN, 0};
    if (::poll(&ready, 1, 20) <= 0) continue;
    char bytes[256];
    const ssize_t got = ::read(fileno(child), bytes, sizeof bytes);
    if (got <= 0) break;
    output.append(bytes, static_cast<std::size_t>(got));
  }
  return output;
}

TEST(ChunkPlayPipe, TheSpinnerStepsForEachFrameAsItArrives) {
  ScratchDir dir;
  const std::string fifo = dir.Path("movie.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Bytes movie = MovieBytes(3, 40, 25, {Bytes(1000, 1), Bytes(1000, 2), Bytes(1000, 3)});

  // Headless, and standard input ended: the movie ends as soon as it is loaded.
  const std::string command = "CHUNKMOVIE_SCREEN=none exec '" + ChunkPlay + "' '" + fifo + "' </dev/null";
  std::FILE* child = ::popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  const int writer = ::open(fifo.c_str(), O_WRONLY);  // waits for the child to open it
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, movie.data(), 14 + 1000), 14 + 1000);  // the header and the first frame

  const std::string firstStep = ReadUntil(child, "Preloading movie...  \b/", std::chrono::milliseconds(5000));
  EXPECT_NE(firstStep.find("Preloading movie...  \b/"), std::string::npos) << "no step before the rest was sent";
  EXPECT_EQ(firstStep.find("\b-"), std::string::npos);

  ASSERT_EQ(::write(writer, movie.data() + 1014, 2000), 2000);
  ::close(writer);
  const std::string rest = ReadUntil(child, "Done\n\n", std::chrono::milliseconds(5000));
  EXPECT_EQ(firstStep + rest, "Frames quantity: 3\nX size: 40\nY size: 25\nPreloading movie...  \b/\b-\b\\\bDone\n\n");
  EXPECT_EQ(::pclose(child), 0);
}

}  // namespace
