// Times RenderFrame (drawing, the retrace and the whole-screen copy) of an
// 80x50 frame, and RenderFrameFast, on an adapter that shows nothing and
// therefore does not wait for the retrace. Prints nanoseconds per frame.
// Usage: render_frame [frames]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/look/chunk_renderer.h"
#include "lib/program_platform.h"
#include "platform/clock.h"
#include "platform/emulated_vga.h"
#include "platform/headless_backend.h"

namespace {

// The adapter over a backend that shows nothing, so nothing is waited for.
struct SilentPlatform {
  HeadlessBackend backend;
  MonotonicClock clock;
  BareVga vga{backend, clock};
};

template <typename Draw>
double BestNanosecondsPerFrame(int frames, Draw draw) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) draw(i);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / frames);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
  SilentPlatform platform;
  PlatformScope scope(platform.vga);
  InitDisplay();
  SetVideoMode(GraphicsMode);

  const auto screen = AllocateScreenBuffer();
  // Two different frames in turn, so no copy is a repeat of the last.
  std::vector<std::uint8_t> movie(2 * 80 * 50);
  for (std::size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<std::uint8_t>(i * 7 + i / 80);
  const ChunkCanvas canvas{80, 50, &DitherChunks, screen->data()};

  const double full = BestNanosecondsPerFrame(frames, [&](int i) { RenderFrame(canvas, &movie[(i & 1) * 4000]); });
  const double fast = BestNanosecondsPerFrame(
      frames, [&](int i) { RenderFrameFast(canvas, &movie[(i & 1) * 4000], static_cast<std::uint8_t>(i & 3)); });
  std::printf("%.0f %.0f\n", full, fast);
  return 0;
}
