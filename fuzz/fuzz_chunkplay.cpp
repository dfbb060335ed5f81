// Plays arbitrary bytes as a movie, in both drawing modes: any header (frames
// wider or higher than the screen, empty frames, short files) must end in a
// code, never a crash or a write outside a buffer.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_files.h"
#include "tests/fake_platform.h"
#include "viewer/chunkplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScratchRun run;
  // The first byte picks the options, the rest is the movie.
  const bool fast = data[0] & 1;
  const std::string movie = WriteScratchFile("input.cmv", data + 1, size - 1);
  FakePlatform platform;
  platform.keyAtRetrace = 6;  // a few frames, then a key
  RunChunkPlay({movie, "/D0", "/B1", fast ? "/F" : "/T2"}, platform);
  return 0;
}
