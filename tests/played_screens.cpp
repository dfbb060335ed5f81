// The screens chunkplay shows for a movie, for tests that judge another
// player by them: the viewer itself runs on the fake platform, and each
// picture it copies to the screen is written out with the retrace it came at.
//
//   played_screens MOVIE.cmv SCREENS.raw COUNT [chunkplay options]
//
// writes the first COUNT screens (64000 bytes each, 0 black and 255 white)
// and prints, a line each, the retrace each appeared at, from the first's.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/fake_platform.h"
#include "tests/test_files.h"
#include "viewer/chunkplay.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: played_screens MOVIE.cmv SCREENS.raw COUNT [chunkplay options]\n";
    return 2;
  }
  const std::size_t count = std::stoul(argv[3]);
  Arguments arguments{argv[1]};
  for (int i = 4; i < argc; ++i) arguments.emplace_back(argv[i]);
  // The viewer plays until a key, which comes after a number of retraces
  // that is doubled until the screens asked for were all shown.
  std::vector<ShownPicture> shown;
  for (std::uint64_t retraces = 64; shown.size() < count; retraces *= 2) {
    if (retraces > 100000000) {
      std::cerr << "played_screens: the viewer showed " << shown.size() << " screens, not " << count << "\n";
      return 1;
    }
    FakePlatform platform;
    platform.retraceLimit = retraces;
    RunTool(RunChunkPlay, arguments, platform);
    shown = std::move(platform.shown);
  }
  std::ofstream out(argv[2], std::ios::binary);
  for (std::size_t i = 0; i < count; ++i) {
    const ShownPicture& screen = shown[i];
    out.write(reinterpret_cast<const char*>(screen.Pixels.data()), static_cast<std::streamsize>(screen.Pixels.size()));
    std::cout << screen.Retrace - shown[0].Retrace << "\n";
  }
  return out ? 0 : 1;
}
