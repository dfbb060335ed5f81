// Reads arbitrary bytes as a picture with the PCX reader alone. Asking the
// size and loading must agree on the code; a picture that loads writes only
// its own lines of the screen buffer, and every palette component fits in
// 6 bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/oracle.h"
#include "fuzz/scratch_files.h"
#include "lib/exit_report.h"
#include "lib/formats/pcx_reader.h"
#include "tests/fake_platform.h"

namespace {
constexpr std::uint8_t Untouched = 0xEE;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchRun run;
  const std::string picture = WriteScratchFile("input.pcx", data, size);
  FakePlatform platform;
  RunProgram(platform, [&] {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    const std::uint8_t sizeCode = GetPcxSize(picture, width, height);
    auto screen = AllocateScreenBuffer();
    screen->fill(Untouched);
    Palette palette{};
    const std::uint8_t loadCode = LoadPcx(picture, *screen, palette);
    Require(sizeCode == loadCode, "asking the size and loading end differently");
    if (loadCode != PcxOk) return;
    Require(height >= 1 && height <= ScreenHeight, "a picture the screen buffer cannot hold loaded");
    const auto below = screen->begin() + static_cast<std::ptrdiff_t>(height) * ScreenWidth;
    Require(std::all_of(below, screen->end(), [](std::uint8_t b) { return b == Untouched; }),
            "bytes below the picture were written");
    Require(std::all_of(palette.begin(), palette.end(), [](std::uint8_t c) { return c < 64; }),
            "a palette component of more than 6 bits");
  });
  return 0;
}
