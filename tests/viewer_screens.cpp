// Writes the screens chunkplay shows in the first pass of a movie, one
// 64000-byte screen a frame, as the viewer runs in process on the tests'
// fake platform: the screens a player of another program must match.
// Usage: viewer_screens MOVIE.CMV SCREENS_OUT [/T and /F options of chunkplay]

#include <cstdio>
#include <string>

#include "tests/fake_platform.h"
#include "viewer/chunkplay.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: viewer_screens MOVIE.CMV SCREENS_OUT [/T, /F]\n");
    return 2;
  }
  std::FILE* movie = std::fopen(argv[1], "rb");
  unsigned char header[14];
  if (movie == nullptr || std::fread(header, 1, sizeof header, movie) != sizeof header) return 1;
  std::fclose(movie);
  const std::size_t frames = header[10] | header[11] << 8;

  FakePlatform platform;
  Arguments arguments(argv + 1, argv + argc);
  arguments.erase(arguments.begin() + 1);
  // With the default delays a frame stays two retraces and the last twelve: a key
  // in the last one's stay ends playing after the first pass.
  platform.keyAtRetrace = 2 * frames + 10;
  if (RunChunkPlay(arguments, platform) != 0 || platform.shown.size() < frames) return 1;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  for (std::size_t i = 0; i < frames; ++i) std::fwrite(platform.shown[i].Pixels.data(), 1, 64000, out);
  return std::fclose(out) == 0 ? 0 : 1;
}
