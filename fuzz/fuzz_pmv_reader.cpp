// Reads arbitrary bytes as a PMV file with the packed-record reader. The
// first two bytes give the frame's width and height in chunks (at least one
// group of eight). The records it reads whole must be the frames the tests' own
// decoder makes of the same bytes, and an end exactly after a record must
// be the end of the bytes.
#include <chunkmovie.h>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = 1 + data[0] % 255;
  const int height = 1 + data[1] % 255;
  const std::size_t chunks = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (chunks < 8) return 0;
  const std::vector<std::uint8_t> bytes(data + 2, data + size);
  ScratchRun run;
  const std::string name = WriteScratchFile("input.pmv", bytes.data(), bytes.size());
  FakePlatform platform;
  RunProgram(platform, [&] {
    std::optional<BinaryFile> file = BinaryFile::OpenForReading(name);
    Require(file.has_value(), "the scratch file does not open");
    PackedRecordReader reader(*file, width, height);
    std::vector<std::uint8_t> frame(chunks, 0);
    std::size_t whole = 0;
    std::size_t consumed = 0;
    RecordEnd end;
    while ((end = reader.ReadOnto(frame.data())) == RecordEnd::Whole) {
      consumed += static_cast<std::size_t>(
          cm_pmv_record_bytes(bytes.data() + consumed, bytes.size() - consumed, width, height));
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
