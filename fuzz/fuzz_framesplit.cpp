// Splits arbitrary bytes as a movie into pictures: any header (heights the
// screen cannot hold, empty frames, short files) must end in a code, never a
// crash or a write outside a buffer.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_files.h"
#include "tests/fake_platform.h"
#include "unpacker/framesplit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string movie = WriteScratchFile("input.cmv", data, size);
  FakePlatform platform;
  RunFrameSplit({movie, ScratchPath("PIC.PCX")}, platform);
  return 0;
}
