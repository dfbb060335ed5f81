#pragma once
// Bytes for a terminal, handed over as fast as it takes them and never
// waited for: the terminal is opened a second time without blocking (so the
// setting reaches no other program sharing it, a shell for one), and what it
// has no room for yet waits here, in order, for a later call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/owned_fd.h"

class TerminalOutput {
 public:
  // False where the terminal behind `fd` cannot be opened again: its writes
  // then block as before.
  bool Open(int fd);
  bool IsOpen() const { return fd_.Valid(); }

  void Add(std::string_view bytes) { waiting_.append(bytes); }
  // Hands over what the terminal takes now, `most` bytes at most.
  void Hand(std::size_t most = SIZE_MAX);
  // Hands over until nothing waits, `most` bytes went or `milliseconds`
  // passed; false when a signal (a break) came meanwhile.
  bool HandFor(int milliseconds, std::size_t most);
  std::size_t Waiting() const { return waiting_.size() - start_; }
  // Everything the terminal took so far.
  std::uint64_t Handed() const { return handed_; }
  // Drops what waits; true when anything did (a picture may be cut short).
  bool Drop();

 private:
  OwnedFd fd_;
  std::string waiting_;
  std::size_t start_ = 0;  // what of waiting_ went already
  std::uint64_t handed_ = 0;
};
