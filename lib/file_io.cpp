#include "lib/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "lib/console.h"
#include "lib/exit_report.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace {

struct ErrnoRow {
  int Error;
  std::uint16_t Code;
};

// Operating-system refusals and the rows of the message table they show.
constexpr ErrnoRow ErrnoTable[] = {
    {ENOENT, 2},
    {ENOTDIR, 3},
    {ENAMETOOLONG, 3},
    {ELOOP, 3},
    {EMFILE, 4},
    {ENFILE, 4},
    {EACCES, 5},
    {EPERM, 5},
    {EISDIR, 5},
    {EBADF, 6},
    {EINVAL, 12},
    {ENODEV, 15},
    {ENXIO, 15},
    {EROFS, 150},
    {ESPIPE, 156},
    {EIO, 162},
    {ENOSPC, DiskWriteError},
    {EFBIG, DiskWriteError},
    {EDQUOT, DiskWriteError},
    {ENOMEM, HeapOverflowError},
};

[[noreturn]] void FailWithErrno(int error) { HaltProgram(ExitCodeForErrno(error)); }

void RequireOpen(int descriptor) {
  if (descriptor < 0) HaltProgram(FileNotOpen);
}

// A signal interrupts a blocking call; the break it brings ends the program here.
bool RetryAfterInterrupt() {
  if (errno != EINTR) return false;
  PollBreak();
  return true;
}

// The system would take a name only up to its first NUL, which opens another file.
bool CanNameAFile(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

// Moves count bytes by calls of transfer(bytes done so far), each returning
// what it moved, until all are done or one moves nothing (the end of a file,
// a disk that takes no more); returns the bytes done. An interrupted call is
// tried again; any other failure ends the program.
template <typename Transfer>
std::size_t TransferAll(std::size_t count, Transfer transfer) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t moved = transfer(done);
    if (moved < 0) {
      if (RetryAfterInterrupt()) continue;
      FailWithErrno(errno);
    }
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

// A pipe read in large pieces: the program writing it goes on while the tool
// works, instead of waking it for every 64 KiB. Where the system allows no
// more, the pipe stays as it is.
void WidenPipe(int descriptor) {
#ifdef F_SETPIPE_SZ
  constexpr int PipeBytes = 1 << 20;
  ::fcntl(descriptor, F_SETPIPE_SZ, PipeBytes);
#else
  (void)descriptor;
#endif
}

}  // namespace

std::uint16_t ExitCodeForErrno(int error) {
  for (const ErrnoRow& row : ErrnoTable) {
    if (row.Error == error) return row.Code;
  }
  return 162;  // any other device failure
}

BinaryFile::~BinaryFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), forWriting_(other.forWriting_),
      regular_(std::exchange(other.regular_, false)), sizeWhenOpened_(std::exchange(other.sizeWhenOpened_, 0)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    forWriting_ = other.forWriting_;
    regular_ = std::exchange(other.regular_, false);
    sizeWhenOpened_ = std::exchange(other.sizeWhenOpened_, 0);
  }
  return *this;
}

std::optional<BinaryFile> BinaryFile::OpenForReading(const std::string& name) {
  if (!CanNameAFile(name)) return std::nullopt;
  int descriptor;
  do {
    descriptor = ::open(name.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
  } while (descriptor < 0 && RetryAfterInterrupt());
  if (descriptor < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    return std::nullopt;
  }
  if (S_ISFIFO(info.st_mode)) WidenPipe(descriptor);
  return BinaryFile(descriptor, false, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size));
}

std::optional<BinaryFile> BinaryFile::Create(const std::string& name) {
  if (!CanNameAFile(name)) return std::nullopt;
  int descriptor;
  do {
    descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0666);
  } while (descriptor < 0 && RetryAfterInterrupt());
  if (descriptor < 0) return std::nullopt;
  struct stat info {};
  return BinaryFile(descriptor, true, ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode));
}

BinaryFile BinaryFile::OpenForReadingOrHalt(const std::string& name) {
  std::optional<BinaryFile> opened = OpenForReading(name);
  if (!opened) HaltWithDetail(ErrorOpeningFile, name);
  return std::move(*opened);
}

BinaryFile BinaryFile::CreateOrHalt(const std::string& name) {
  std::optional<BinaryFile> created = Create(name);
  if (!created) HaltWithDetail(ErrorOpeningFile, name);
  return std::move(*created);
}

void BinaryFile::RequireInput() const {
  RequireOpen(descriptor_);
  if (forWriting_) HaltProgram(FileNotOpenForInput);
}

void BinaryFile::RequireOutput() const {
  RequireOpen(descriptor_);
  if (!forWriting_) HaltProgram(FileNotOpenForOutput);
}

std::size_t BinaryFile::ReadUpTo(void* buffer, std::size_t count) {
  RequireInput();
  auto* bytes = static_cast<unsigned char*>(buffer);
  return TransferAll(count, [&](std::size_t done) { return ::read(descriptor_, bytes + done, count - done); });
}

void BinaryFile::Read(void* buffer, std::size_t count) {
  if (ReadUpTo(buffer, count) != count) HaltProgram(DiskReadError);
}

void BinaryFile::ReadAt(std::uint64_t position, void* buffer, std::size_t count) {
  RequireInput();
  auto* bytes = static_cast<unsigned char*>(buffer);
  const std::size_t done = TransferAll(count, [&](std::size_t done) {
    return ::pread(descriptor_, bytes + done, count - done, static_cast<off_t>(position + done));
  });
  if (done != count) HaltProgram(DiskReadError);
}

void BinaryFile::Write(const void* buffer, std::size_t count) {
  RequireOutput();
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const std::size_t done =
      TransferAll(count, [&](std::size_t done) { return ::write(descriptor_, bytes + done, count - done); });
  if (done != count) HaltProgram(DiskWriteError);
}

void BinaryFile::Seek(std::uint64_t position) {
  RequireOpen(descriptor_);
  if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0) FailWithErrno(errno);
}

std::uint64_t BinaryFile::Size() {
  RequireOpen(descriptor_);
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) FailWithErrno(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

void BinaryFile::Close() {
  RequireOpen(descriptor_);
  const int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0 && errno != EINTR) FailWithErrno(errno);
}
