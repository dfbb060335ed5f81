// chunkmovie on arbitrary input. An even first byte makes the rest a movie
// for "chunkmovie info"; an odd one makes it a whole command line, split at
// NUL bytes, whose names can reach the fixtures (M, L, a..f, E) but, with
// every "/" turned into "_", no file outside the scratch folder. Any input
// must end in an exit code and words on the streams, never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "chunkmovie/chunkmovie.h"
#include "fuzz/argument_bytes.h"
#include "fuzz/scratch_files.h"
#include "fuzz/tool_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScratchRun run;
  CapturedStreams streams;
  if (data[0] % 2 == 0) {
    RunChunkmovie({"info", WriteScratchFile("input.cmv", data + 1, size - 1)}, streams);
  } else {
    WriteToolFixtures();
    Arguments arguments = SplitArguments(data + 1, size - 1);
    for (std::string& argument : arguments) std::replace(argument.begin(), argument.end(), '/', '_');
    RunChunkmovie(arguments, streams);
  }
  return 0;
}
