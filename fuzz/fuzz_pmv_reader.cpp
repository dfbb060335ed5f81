// Reads arbitrary bytes as a PMV file with the packed-record reader. The
// first two bytes give the frame size in chunks (at least one group of
// eight). The records it reads whole must be the frames the tests' own
// decoder makes of the same bytes, and an end exactly after a record must
// be the end of the bytes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz/oracle.h"
#include "fuzz/scratch_files.h"
#include "lib/exit_report.h"
#include "lib/formats/packed_movie_reader.h"
#include "tests/fake_platform.h"
#include "tests/pmv_decoder.h"

namespace {
constexpr std::size_t MaxChunks = 255 * 255;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunks = 8 + (data[0] | data[1] << 8) % (MaxChunks - 7);
  const std::vector<std::uint8_t> bytes(data + 2, data + size);
  ScratchRun run;
  const std::string name = WriteScratchFile("input.pmv", bytes.data(), bytes.size());
  FakePlatform platform;
  RunProgram(platform, [&] {
    std::optional<BinaryFile> file = BinaryFile::OpenForReading(name);
    Require(file.has_value(), "the scratch file does not open");
    PackedRecordReader reader(*file, chunks);
    std::vector<std::uint8_t> frame(chunks, 0);
    std::size_t whole = 0;
    std::size_t consumed = 0;
    RecordEnd end;
    while ((end = reader.ReadOnto(frame.data())) == RecordEnd::Whole) {
      consumed += chunks / 8 + LevelBytesAfterMask(bytes.data() + consumed, chunks / 8);
      ++whole;
    }
    Require((end == RecordEnd::EndOfFile) == (consumed == bytes.size()), "the end is not where the records end");
    if (whole == 0) return;
    try {
      const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(consumed));
      Require(DecodePmv(prefix, chunks, whole, UnusedHalfByte::Ignored).back() == frame,
              "the reader's frame differs from the decoder's");
    } catch (const std::runtime_error& error) {
      OracleFailed(error.what());
    }
  });
  return 0;
}
