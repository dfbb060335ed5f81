#pragma once
// Reads runs of a regular file straight into memory by a few threads at once,
// while the caller takes the runs in order: from the page cache one thread
// copies well below the memory's speed, and fresh memory costs page faults
// that several threads take in parallel. A failure inside a run (a read error,
// a file cut short under us) reaches the caller when it waits for that run, so
// everything before it is handled first.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "lib/file_io.h"

struct FileRun {
  std::uint64_t Position = 0;
  std::uint8_t* Bytes = nullptr;
  std::size_t Count = 0;
};

class RunReader {
 public:
  // At most this many threads read; fewer when there are fewer runs or processors.
  static constexpr unsigned MaxThreads = 4;

  RunReader(BinaryFile& file, std::vector<FileRun> runs);
  ~RunReader();  // stops handing out runs and waits for the threads
  RunReader(const RunReader&) = delete;
  RunReader& operator=(const RunReader&) = delete;

  // Returns once run `index` is in memory; a failure reading it is thrown here.
  void WaitFor(std::size_t index);

 private:
  struct Slot {
    std::atomic<bool> Done{false};
    std::exception_ptr Failure;
  };

  void ReadRuns();

  BinaryFile& file_;
  std::vector<FileRun> runs_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::size_t> next_{0};
  std::vector<std::thread> threads_;
};
