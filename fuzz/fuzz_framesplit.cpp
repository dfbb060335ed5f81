// Splits arbitrary bytes as a movie into pictures: any header (heights the
// screen cannot hold, empty frames, short files) must end in a code, never a
// crash or a write outside a buffer; and every picture of a movie that splits
// must read back to its frame above the caption line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "fuzz/movie_bytes.h"
#include "fuzz/oracle.h"
#include "fuzz/scratch_files.h"
#include "tests/fake_platform.h"
#include "tests/pcx_decode.h"
#include "tests/test_files.h"
#include "unpacker/framesplit.h"
#include "unpacker/picture_names.h"

namespace {
constexpr unsigned CaptionLine = 190;  // the caption covers the lines from here down
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchRun run;  // the pictures go with it
  const std::string movie = WriteScratchFile("input.cmv", data, size);
  const std::string base = ScratchPath("PIC.PCX");
  FakePlatform platform;
  if (RunFrameSplit({movie, base}, platform) != 0) return 0;

  const FuzzedMovie split = ReadFuzzedMovie(data, size);
  Require(split.Frames.size() == split.Header.FrameCount, "a movie missing frames split");
  const PictureNames names(base, split.Header.FrameCount);
  const unsigned width = split.Header.XSize;
  const unsigned height = split.Header.YSize;
  try {
    for (std::size_t f = 0; f < split.Frames.size(); ++f) {
      const DecodedPcx picture = DecodePcx(ReadFile(names.NameOf(static_cast<unsigned>(f))), height);
      Require(((picture.Xmax + 1) & 0xFFFF) == width && picture.Ymax + 1 == height, "a picture of another size");
      for (unsigned y = 0; y < std::min(height, CaptionLine); ++y) {
        const auto row = split.Frames[f].begin() + static_cast<std::ptrdiff_t>(y * width);
        Require(std::equal(row, row + width, picture.Lines[y].begin()), "a picture line differs from its frame");
      }
    }
  } catch (const std::exception& error) {
    OracleFailed(error.what());
  }
  return 0;
}
