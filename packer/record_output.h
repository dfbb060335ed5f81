#pragma once
// The packed records on their way into one output file, gathered into large
// writes: a record is a few kilobytes, and one write per record made writing
// the slowest step of packing.
//
// The caller learns, after every write, how many records it put on the file,
// so that what the console shows never runs ahead of the file. When a write
// fails, the records wholly on the file before the failure are told first and
// then the failure goes on. A regular file's size tells how far a failed write
// got; a pipe or a device cannot tell, so there each record is written at once.
//
// Memory stays one buffer however long the movie is (and records of no bytes,
// from frames under eight chunks, are held no longer than a moment).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "lib/file_io.h"

class RecordOutput {
 public:
  // Told the count of records just put on the file.
  using WrittenProc = std::function<void(std::size_t records)>;

  RecordOutput(std::size_t bufferBytes, WrittenProc written);

  // Writes into `file` from now on (the file before is closed first).
  void Start(BinaryFile file);
  bool IsOpen() const { return file_.IsOpen(); }

  // One record, its change mask and its levels.
  void Add(const std::uint8_t* mask, std::size_t maskBytes, const std::uint8_t* levels, std::size_t levelBytes);
  void Flush();
  void Close();  // the records held, then the checked close

 private:
  std::size_t WholeRecordsOnFile();

  const std::size_t bufferBytes_;
  WrittenProc written_;
  BinaryFile file_;
  std::size_t limit_ = 0;  // bytes held before a write: 0 where a failure's extent cannot be told
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> recordEnds_;  // the end of every record held, in bytes_
  std::uint64_t fileBytes_ = 0;          // bytes put on the file before those held
  std::chrono::steady_clock::time_point firstHeld_;
};
