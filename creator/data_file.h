#pragma once
// The creator's data file: a text file naming one picture per line. A line
// ends at a carriage return, a line feed, or the two together (CR LF); it is
// taken whole, blanks included, and at most its first 255 characters are
// kept. The list ends at the end of the file or at the first end-of-file
// character (code 26), whichever comes first, so a line end after the last
// name adds no line.

#include <array>
#include <cstddef>
#include <string>

#include "lib/file_io.h"

class DataFile {
 public:
  // A file that cannot be opened ends the program with 32 and its name.
  static DataFile Open(const std::string& name);

  // The next line, without its line end.
  std::string ReadLine();
  // True at the end of the file or before an end-of-file character.
  bool AtEnd();
  void Close() { file_.Close(); }

 private:
  explicit DataFile(BinaryFile file) : file_(std::move(file)) {}
  int Peek();  // the next character, or -1 at the end of the file
  void Skip() { ++position_; }

  BinaryFile file_;
  std::array<char, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool endReached_ = false;
};
