/*
 * Queues bytes for a terminal and writes them through a second, non-blocking descriptor of the
 * same device. Open has to succeed first; then Hand writes from start_ on, and HandFor repeats
 * Hand with a poll between until a limit is met. Both start_ and handed_ grow with each write, but
 * only start_ goes back to 0.
 */
#include "platform/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

bool TerminalOutput::Open(int fd) {
  char name[PATH_MAX];
  if (::ttyname_r(fd, name, sizeof name) != 0) return false;
  OwnedFd opened(::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat given {
  }, found{};
  if (!opened.Valid() || ::fstat(fd, &given) != 0 || ::fstat(opened.Get(), &found) != 0 ||
      given.st_rdev != found.st_rdev) {
    return false;  // the name now leads elsewhere
  }
  fd_ = std::move(opened);
  return true;
}

void TerminalOutput::Hand(std::size_t most) {
  while (Waiting() > 0 && most > 0) {
    const ssize_t put = ::write(fd_.Get(), waiting_.data() + start_, std::min(Waiting(), most));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;  // no room now, or the terminal is gone
    start_ += static_cast<std::size_t>(put);
    handed_ += static_cast<std::uint64_t>(put);
    most -= static_cast<std::size_t>(put);
  }
  // The sent part is cut off only once it exceeds half of the string, which saves shifting the
  // rest after every small write: of 100 bytes, 50 sent stay, 51 sent go.
  if (start_ == waiting_.size()) {
    waiting_.clear();
    start_ = 0;
  } else if (start_ > waiting_.size() / 2) {
    waiting_.erase(0, start_);
    start_ = 0;
  }
}

bool TerminalOutput::HandFor(int milliseconds, std::size_t most) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const std::uint64_t before = handed_;
    Hand(most);
    most -= static_cast<std::size_t>(handed_ - before);
    // Rounded up, so that 0.3 ms left polls for 1 ms instead of spinning with a timeout of 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (Waiting() == 0 || most == 0 || left <= 0) return true;
    pollfd room{fd_.Get(), POLLOUT, 0};
    const int polled = ::poll(&room, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) return false;
    if (polled < 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return true;  // gone
  }
}

bool TerminalOutput::Drop() {
  const bool any = Waiting() > 0;
  waiting_.clear();
  start_ = 0;
  return any;
}
