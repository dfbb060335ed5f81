// Packs arbitrary bytes as a movie: any header and any truncation must end in
// a code, never a crash or a write outside a buffer; and a movie that packs
// must decode back from its PMV file, every coded group of every frame.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "fuzz/movie_bytes.h"
#include "fuzz/oracle.h"
#include "fuzz/scratch_files.h"
#include "packer/deltapress.h"
#include "tests/fake_platform.h"
#include "tests/pmv_decoder.h"
#include "tests/test_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchRun run;
  const std::string movie = WriteScratchFile("input.cmv", data, size);
  FakePlatform platform;
  if (RunDeltaPress({movie, ScratchPath("output.pmv")}, platform) != 0) return 0;

  const FuzzedMovie packed = ReadFuzzedMovie(data, size);
  Require(packed.Frames.size() == packed.Header.FrameCount, "a movie missing frames packed");
  try {
    const PmvFrames decoded =
        DecodePmv(ReadFile(ScratchPath("output.pmv")), packed.Header.FrameBytes(), packed.Header.FrameCount);
    for (std::size_t f = 0; f < decoded.size(); ++f) {
      Require(decoded[f] == AsPacked(packed.Frames[f]), "a decoded frame differs from the movie's");
    }
  } catch (const std::runtime_error& error) {
    OracleFailed(error.what());
  }
  return 0;
}
