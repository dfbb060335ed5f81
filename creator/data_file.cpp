#include "creator/data_file.h"

#include "lib/console.h"
#include "lib/exit_report.h"

namespace {

constexpr int CarriageReturn = '\r';
constexpr int LineFeed = '\n';
constexpr int EndOfFileCharacter = 26;

}  // namespace

DataFile DataFile::Open(const std::string& name) { return DataFile(BinaryFile::OpenForReadingOrHalt(name)); }

int DataFile::Peek() {
  if (position_ == length_) {
    if (endReached_) return -1;
    // A line may run on for gigabytes (or forever, from a device) without a
    // console write or a blocking read: a break is taken here.
    PollBreak();
    length_ = file_.ReadUpTo(buffer_.data(), buffer_.size());
    position_ = 0;
    if (length_ == 0) {
      endReached_ = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(buffer_[position_]);
}

std::string DataFile::ReadLine() {
  std::string line;
  for (int c = Peek(); c >= 0 && c != EndOfFileCharacter; c = Peek()) {
    Skip();
    if (c == CarriageReturn) {
      if (Peek() == LineFeed) Skip();
      break;
    }
    if (c == LineFeed) break;
    if (line.size() < MaxTextLength) line += static_cast<char>(c);
  }
  return line;
}

bool DataFile::AtEnd() {
  const int c = Peek();
  return c < 0 || c == EndOfFileCharacter;
}
