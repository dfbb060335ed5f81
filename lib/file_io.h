#pragma once
// Binary files with checked operations. Opening reports failure to the caller
// (the tools show code 32 with the name); every later read, write, seek, size
// query and close is checked here and a failure ends the program through the
// exit report: 100 for a short read, 101 for a short write (a full disk), 103
// for an operation on a file that is not open, 104 for reading a file created
// for writing, 105 for writing a file opened for reading, and the operating
// system's refusals mapped to their rows of the message table. Writes go straight to
// the file, so output written before a failure stays on disk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class BinaryFile {
 public:
  BinaryFile() = default;
  ~BinaryFile();  // a file still open is closed unchecked, as at the end of a process
  BinaryFile(BinaryFile&& other) noexcept;
  BinaryFile& operator=(BinaryFile&& other) noexcept;
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // An existing regular file, for reading; nothing when it cannot be opened.
  static std::optional<BinaryFile> OpenForReading(const std::string& name);
  // A new empty file, replacing one of that name; nothing when it cannot be created.
  static std::optional<BinaryFile> Create(const std::string& name);
  // The same, for a file the program cannot do without: one that cannot be
  // opened or created ends the program with 32 and its name.
  static BinaryFile OpenForReadingOrHalt(const std::string& name);
  static BinaryFile CreateOrHalt(const std::string& name);

  bool IsOpen() const { return descriptor_ >= 0; }
  // A plain file on a disk, as opposed to a pipe or a device: one that can be
  // read at any position, whose reads never wait.
  bool IsRegularFile() const { return regular_; }

  void Read(void* buffer, std::size_t count);  // exactly count bytes, else 100
  // Exactly count bytes from a position of a regular file, else 100; the file's
  // own position stays. Several threads may read one file at once this way.
  void ReadAt(std::uint64_t position, void* buffer, std::size_t count);
  std::size_t ReadUpTo(void* buffer, std::size_t count);  // fewer only at the end of the file
  void Write(const void* buffer, std::size_t count);      // exactly count bytes, else 101
  void Seek(std::uint64_t position);
  std::uint64_t Size();
  // The size a file opened for reading had then, without asking again: for a
  // file read at once, the query it would cost is as dear as the read.
  std::uint64_t SizeWhenOpened() const { return sizeWhenOpened_; }
  void Close();

 private:
  BinaryFile(int descriptor, bool forWriting, bool regular, std::uint64_t sizeWhenOpened = 0)
      : descriptor_(descriptor), forWriting_(forWriting), regular_(regular), sizeWhenOpened_(sizeWhenOpened) {}
  void RequireInput() const;
  void RequireOutput() const;
  int descriptor_ = -1;
  bool forWriting_ = false;
  bool regular_ = false;
  std::uint64_t sizeWhenOpened_ = 0;
};

// The exit code for an operating-system error number.
std::uint16_t ExitCodeForErrno(int error);
