// Builds a movie from arbitrary bytes as a picture, named twice in the data
// file: any header, any run and any truncation must end in a code, never a
// crash or a write outside the screen buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "creator/frameforge.h"
#include "fuzz/scratch_files.h"
#include "tests/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchRun run;
  const std::string picture = WriteScratchFile("input.pcx", data, size);
  const std::string dataFile = WriteScratchFile("list.dat", picture + "\r\n" + picture + "\r\n");
  FakePlatform platform;
  RunFrameForge({dataFile, ScratchPath("output.cmv")}, platform);
  FakePlatform fixedSize;
  RunFrameForge({dataFile, ScratchPath("output.cmv"), "/X255", "/Y200"}, fixedSize);
  return 0;
}
