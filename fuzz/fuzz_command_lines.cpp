// Runs a tool on an arbitrary command line: the first byte picks the tool,
// the rest, split at NUL bytes, gives its arguments: numbers, options, counts
// and names alike. The names can reach the fixtures (M, L, a..f, E) but no
// file outside the scratch folder: a "/" in a position that names a file
// becomes "_", and an output named like a fixture gets an "o" in front.
// Every command line must end in a code, never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "creator/frameforge.h"
#include "fuzz/argument_bytes.h"
#include "fuzz/scratch_files.h"
#include "fuzz/tool_fixtures.h"
#include "packer/deltapress.h"
#include "tests/fake_platform.h"
#include "unpacker/framesplit.h"
#include "viewer/chunkplay.h"

namespace {

struct Tool {
  int (*Run)(const Arguments&, Platform&);
  std::size_t NamingArguments;  // the leading arguments that name files
  bool WritesSecond;            // the second argument is an output name
};

constexpr Tool Tools[] = {
    {RunFrameForge, 2, true},
    {RunChunkPlay, 1, false},
    {RunDeltaPress, 2, true},
    {RunFrameSplit, 2, false},  // a base name: the pictures get digits and ".pcx"
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScratchRun run;
  WriteToolFixtures();
  const Tool& tool = Tools[data[0] % std::size(Tools)];
  Arguments arguments = SplitArguments(data + 1, size - 1);
  for (std::size_t i = 0; i < std::min(tool.NamingArguments, arguments.size()); ++i) {
    std::replace(arguments[i].begin(), arguments[i].end(), '/', '_');
  }
  if (tool.WritesSecond && arguments.size() >= 2 && IsScratchFixture(arguments[1])) arguments[1] = "o" + arguments[1];
  FakePlatform platform;
  platform.keyAtRetrace = 3;
  tool.Run(arguments, platform);
  return 0;
}
