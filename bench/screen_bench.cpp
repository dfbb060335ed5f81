// The cost of showing one frame: CopyScreen of a chunk-movie frame onto
// video memory plus presenting it at the retrace, on one backend, with the
// retrace wait itself taken out. Prints one line of figures:
//   frames F changed C% ms_per_frame M p99_ms W first_bytes B bytes_per_frame P
// (C: the chunks whose level changed from one frame to the next; P: bytes after the first frame)
// Usage: screen_bench none|window|terminal-null|terminal-pty [frames] [COLUMNSxROWS]

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/chunk_frames.h"
#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/program_platform.h"
#include "platform/emulated_vga.h"
#include "platform/headless_backend.h"
#include "platform/screen_settings.h"
#include "platform/terminal_backend.h"
#include "platform/window_backend.h"

namespace {

// The real clock, but a retrace is never waited for: only the work is timed.
class NoWaitClock final : public Clock {
 public:
  std::int64_t NowNanoseconds() override { return clock_.NowNanoseconds(); }
  void SleepUntil(std::int64_t) override {}

 private:
  MonotonicClock clock_;
};

// Reads the far side of a pseudo-terminal, as a terminal emulator would.
class PtyDrain {
 public:
  explicit PtyDrain(int master) : master_(master), thread_([this] { Run(); }) {}
  ~PtyDrain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::vector<char> bytes(1 << 16);
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 10) > 0 && ::read(master_, bytes.data(), bytes.size()) <= 0) return;
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int Fail(const char* why) {
  std::fprintf(stderr, "screen_bench: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: screen_bench none|window|terminal-null|terminal-pty [frames] [COLUMNSxROWS]");
  const std::string kind = argv[1];
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  int columns = 80, rows = 24;
  if (argc > 3) std::sscanf(argv[3], "%dx%d", &columns, &rows);

  std::unique_ptr<ScreenBackend> screen;
  TerminalBackend* terminal = nullptr;
  std::unique_ptr<PtyDrain> drain;
  if (kind == "none") {
    screen = std::make_unique<HeadlessBackend>();
  } else if (kind == "window") {
    auto window = MakeWindowBackend();
    if (window == nullptr || !window->Open()) return Fail("no window can be opened");
    screen = std::move(window);
  } else if (kind == "terminal-null" || kind == "terminal-pty") {
    int in = -1, out = -1;
    if (kind == "terminal-null") {
      in = ::open("/dev/null", O_RDONLY);
      out = ::open("/dev/null", O_WRONLY);
    } else {
      int master = -1;
      winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
      if (::openpty(&master, &in, nullptr, nullptr, &size) != 0) return Fail("no pseudo-terminal");
      out = in;
      drain = std::make_unique<PtyDrain>(master);
    }
    auto backend = std::make_unique<TerminalBackend>(in, out, ScreenSettingsFromEnvironment().Terminal);
    terminal = backend.get();
    screen = std::move(backend);
  } else {
    return Fail("unknown backend");
  }

  NoWaitClock clock;
  BareVga adapter(*screen, clock);
  PlatformScope scope(adapter);
  InitDisplay();
  auto buffer = AllocateScreenBuffer();
  DisplayModule().TargetBuffer = buffer->data();
  SetVideoMode(GraphicsMode);
  SetPaletteEntry(-1, 63, 63, 63);

  // The first frame draws the whole picture; the rest are timed.
  DrawChunkFrame(buffer->data(), 0);
  CopyScreen(buffer->data(), VideoMemory());
  WaitRetrace();
  const std::uint64_t firstBytes = terminal != nullptr ? terminal->BytesWritten() : 0;

  std::vector<double> times;
  long changedChunks = 0;
  for (int frame = 1; frame <= frames; ++frame) {
    for (int r = 0; r < ScreenHeight / ChunkSize; ++r) {
      for (int c = 0; c < ScreenWidth / ChunkSize; ++c)
        changedChunks += ChunkLevel(c, r, frame) != ChunkLevel(c, r, frame - 1);
    }
    DrawChunkFrame(buffer->data(), frame);
    const auto start = std::chrono::steady_clock::now();
    CopyScreen(buffer->data(), VideoMemory());
    WaitRetrace();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    times.push_back(ms);
  }
  const std::uint64_t laterBytes = terminal != nullptr ? terminal->BytesWritten() - firstBytes : 0;
  SetVideoMode(TextMode);

  double totalMs = 0;
  for (double ms : times) totalMs += ms;
  std::sort(times.begin(), times.end());
  const double p99Ms = times[times.size() * 99 / 100];
  const double chunks = static_cast<double>(ScreenWidth / ChunkSize) * (ScreenHeight / ChunkSize);
  std::printf("frames %d changed %.1f%% ms_per_frame %.4f p99_ms %.3f first_bytes %llu bytes_per_frame %.0f\n", frames,
              100.0 * static_cast<double>(changedChunks) / (chunks * frames), totalMs / frames, p99Ms,
              static_cast<unsigned long long>(firstBytes), static_cast<double>(laterBytes) / frames);
  return 0;
}
