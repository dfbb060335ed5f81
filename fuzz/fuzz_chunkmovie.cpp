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
#include "fuzz/scratch_files.h"
#include "fuzz/tool_fixtures.h"

namespace {

constexpr std::size_t MaxArguments = 12;

Arguments SplitArguments(const std::uint8_t* data, std::size_t size) {
  Arguments arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      arguments.back() += static_cast<char>(data[i] == '/' ? '_' : data[i]);
    } else if (arguments.size() == MaxArguments) {
      break;
    } else {
      arguments.emplace_back();
    }
  }
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScratchRun run;
  CapturedStreams streams;
  if (data[0] % 2 == 0) {
    RunChunkmovie({"info", WriteScratchFile("input.cmv", data + 1, size - 1)}, streams);
  } else {
    WriteToolFixtures();
    RunChunkmovie(SplitArguments(data + 1, size - 1), streams);
  }
  return 0;
}
