// Packs arbitrary bytes as a movie: any header and any truncation must end in
// a code, never a crash or a write outside a buffer.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_files.h"
#include "packer/deltapress.h"
#include "tests/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string movie = WriteScratchFile("input.cmv", data, size);
  FakePlatform platform;
  RunDeltaPress({movie, ScratchPath("output.pmv")}, platform);
  return 0;
}
