#include "packer/record_output.h"

#include <algorithm>
#include <utility>

#include "lib/exit_report.h"

namespace {

// A record held longer than this goes out with the next, so that a slow input
// (a pipe fed frame by frame) still shows its progress as it goes.
constexpr std::chrono::milliseconds LongestHold{100};

}  // namespace

RecordOutput::RecordOutput(std::size_t bufferBytes, WrittenProc written)
    : bufferBytes_(bufferBytes), written_(std::move(written)) {}

void RecordOutput::Start(BinaryFile file) {
  if (file_.IsOpen()) Close();
  file_ = std::move(file);
  limit_ = file_.IsRegularFile() ? bufferBytes_ : 0;
  fileBytes_ = 0;
  bytes_.reserve(limit_);
}

void RecordOutput::Add(const std::uint8_t* mask, std::size_t maskBytes, const std::uint8_t* levels,
                       std::size_t levelBytes) {
  if (recordEnds_.empty()) firstHeld_ = std::chrono::steady_clock::now();
  bytes_.insert(bytes_.end(), mask, mask + maskBytes);
  bytes_.insert(bytes_.end(), levels, levels + levelBytes);
  recordEnds_.push_back(bytes_.size());
  if (bytes_.size() >= limit_ || std::chrono::steady_clock::now() - firstHeld_ >= LongestHold) {
    Flush();
  }
}

void RecordOutput::Flush() {
  if (recordEnds_.empty()) return;
  try {
    file_.Write(bytes_.data(), bytes_.size());
  } catch (const ProgramHalt&) {
    written_(WholeRecordsOnFile());
    throw;
  }
  fileBytes_ += bytes_.size();
  const std::size_t records = recordEnds_.size();
  bytes_.clear();
  recordEnds_.clear();
  written_(records);
}

void RecordOutput::Close() {
  Flush();
  file_.Close();
}

std::size_t RecordOutput::WholeRecordsOnFile() {
  if (!file_.IsRegularFile()) return 0;  // only one record is ever held
  const std::uint64_t onFile = file_.Size() - fileBytes_;
  return static_cast<std::size_t>(std::upper_bound(recordEnds_.begin(), recordEnds_.end(), onFile,
                                                   [](std::uint64_t bytes, std::size_t end) { return bytes < end; }) -
                                  recordEnds_.begin());
}
