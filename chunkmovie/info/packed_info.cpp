/*
 * Reads a packed movie record by record at the frame size the caller gives, counting whole records
 * until PackedRecordReader says why it stopped. That reason then decides both the wording of the
 * report and whether a CommandFailure follows. The report goes out first, so the counts are seen
 * even when the command fails.
 */
#include "chunkmovie/info/packed_info.h"

#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "lib/formats/packed_movie_reader.h"
#include "lib/visible_text.h"

void ReportPacked(const std::string& name, FrameSize size, CommandStreams& streams) {
  const std::size_t chunks = static_cast<std::size_t>(size.Columns) * static_cast<std::size_t>(size.Rows);
  // Only whole groups of 8 chunks are packed, so a 7x1 frame would pack to nothing; it is refused
  // before the file is opened.
  if (chunks < 8) {
    throw CommandFailure(name, "frames of fewer than 8 chunks leave nothing in a packed movie (is --size right?)");
  }
  BinaryFile file = OpenInputFile(name);
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
  RecordEnd end = RecordEnd::EndOfFile;
  WithFileLayer(name, [&] {
    bytes = file.Size();
    PackedRecordReader reader(file, size.Columns, size.Rows);
    // One buffer takes every record in turn; only the count and the reason for stopping are used.
    std::vector<std::uint8_t> frame(chunks);
    while ((end = reader.ReadOnto(frame.data())) == RecordEnd::Whole) ++records;
  });

  std::string text = VisibleText(name) + ": packed movie, read as frames of " + std::to_string(size.Columns) + "x" +
                     std::to_string(size.Rows) + " chunks\n";
  text += "  records:    " + std::to_string(records);
  text += end == RecordEnd::EndOfFile ? ", the file ends on a record boundary\n" : ", then a cut record\n";
  text += "  bytes:      " + std::to_string(bytes) + "\n";
  // A 15x3 frame has 45 chunks, and 45 % 8 = 5, so its last 5 are reported.
  if (const std::size_t lost = chunks % 8; lost > 0) {
    text += "  not kept:   the last " + (lost == 1 ? std::string("chunk") : std::to_string(lost) + " chunks") +
            " of every frame (only whole groups of 8 are packed)\n";
  }
  streams.Out(text);
  if (end != RecordEnd::EndOfFile) {
    const std::string part = end == RecordEnd::CutInMask ? "mask" : "levels";
    throw CommandFailure(name, "the file ends inside the " + part + " of record " + std::to_string(records + 1) +
                                   ": not on a record boundary (cut short, or not " + std::to_string(size.Columns) +
                                   "x" + std::to_string(size.Rows) + "?)");
  }
}
