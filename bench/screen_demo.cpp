// A small demonstration of the screen: the default palette as a band of
// bars and a chunk movie below it, drawn off screen and copied onto the
// screen at every retrace, on whichever backend this run chose
// (CHUNKMOVIE_SCREEN picks one). Ends after the given number of retraces
// (default 350, five seconds) or at a key. With --screen it shows nothing and
// only names the screen a run started the same way would show on: window,
// terminal or none (the demo asks it before it plays).
//   screen_demo [retraces]
//   screen_demo --screen

#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/chunk_frames.h"
#include "lib/console.h"
#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/program_platform.h"
#include "platform/chosen_backend.h"
#include "platform/host_platform.h"

namespace {

constexpr int BandHeight = 40;

void DrawPaletteBand(std::uint8_t* surface) {
  for (int y = 0; y < BandHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x)
      surface[y * ScreenWidth + x] = static_cast<std::uint8_t>(x * 256 / ScreenWidth);
  }
}

void RunDemo(long retraces) {
  InitDisplay();
  auto buffer = AllocateScreenBuffer();
  DisplayModule().TargetBuffer = buffer->data();
  ClearTarget();
  SetVideoMode(GraphicsMode);
  SetPaletteEntry(-1, 63, 63, 63);
  long shown = 0;
  for (; shown < retraces && !CurrentPlatform().KeyAvailable(); ++shown) {
    DrawPaletteBand(buffer->data());
    DrawChunkFrame(buffer->data(), static_cast<int>(shown), BandHeight, (ScreenHeight - BandHeight) / ChunkSize);
    WaitRetrace();
    CopyScreen(buffer->data(), VideoMemory());
  }
  SetVideoMode(TextMode);
  CurrentPlatform().FlushKeyboard();
  ConsoleWrite("Shown " + std::to_string(shown) + " retraces");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--screen") {
    const auto platform = MakeHostPlatform(ScreenChoice::None);
    return RunProgram(*platform,
                      [] { ConsoleWrite(ScreenChoiceName(ScreenOfARun(ScreenSettingsFromEnvironment().Screen))); });
  }
  const long retraces = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 350;
  const auto platform = MakeHostPlatform();
  return RunProgram(*platform, [&] { RunDemo(retraces); });
}
