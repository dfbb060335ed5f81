/*
 * Start runs Serve on its own thread, which empties the pseudo-terminal into link_ and every 10 ms
 * moves at most rate_ bytes on to shownText_. The mutex guards both strings and leftAt_, while the
 * stop flag and the byte count are atomic.
 */
#include "tests/far_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "tests/pseudo_terminal.h"

FarTerminal::FarTerminal(std::size_t bytesEvery10Ms, bool answers, unsigned short columns, unsigned short rows)
    : rate_(bytesEvery10Ms), answers_(answers) {
  winsize size{rows, columns, 0, 0};
  ok_ = ::openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
  if (ok_) ::fcntl(master_, F_SETFD, FD_CLOEXEC);  // a child run on it has only its own end
}

FarTerminal::~FarTerminal() {
  // The thread must have ended before the master it polls is closed; the poll's 1 ms limit lets it
  // see the flag soon.
  stop_ = true;
  if (server_.joinable()) server_.join();
  if (master_ >= 0) ::close(master_);
  CloseSlave();
}

void FarTerminal::CloseSlave() {
  if (slave_ >= 0) ::close(slave_);
  // Makes a second call harmless, as the destructor closes this end too.
  slave_ = -1;
}

void FarTerminal::Start() {
  if (ok_) server_ = std::thread([this] { Serve(); });
}

// Takes no lock, because Serve calls it while holding the mutex, which is not recursive.
void FarTerminal::Type(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }

std::string FarTerminal::ShownText() {
  std::lock_guard lock(mutex_);
  return shownText_;
}

std::optional<FarTerminal::Clock::time_point> FarTerminal::ScreenLeftAt() {
  std::lock_guard lock(mutex_);
  return leftAt_;
}

std::size_t FarTerminal::OnTheLink() {
  std::lock_guard lock(mutex_);
  return link_.size();
}

void FarTerminal::Serve() {
  constexpr std::string_view Question = "\x1b[5n";
  auto nextShow = Clock::now();
  while (!stop_) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, 1) > 0 && (ready.revents & POLLIN) != 0) {
      char bytes[65536];
      const ssize_t got = ::read(master_, bytes, sizeof bytes);
      if (got > 0) {
        std::lock_guard lock(mutex_);
        link_.append(bytes, static_cast<std::size_t>(got));
      }
    }
    if (Clock::now() < nextShow) continue;
    // Steps follow the schedule and not the current time, so a late step is caught up and the rate
    // holds.
    nextShow += std::chrono::milliseconds(10);
    std::lock_guard lock(mutex_);
    const std::size_t take = std::min(rate_, link_.size());
    // A question cut at the end of a step is answered in the next one.
    const std::size_t before = shownText_.size() >= Question.size() ? shownText_.size() - Question.size() + 1 : 0;
    shownText_.append(link_, 0, take);
    link_.erase(0, take);
    shown_ += take;
    // The search starts three bytes before the new text: with 10 bytes shown before, at 7. A cut
    // question is found, and an answered one is not answered twice.
    for (std::size_t at = shownText_.find(Question, before); answers_ && at != std::string::npos;
         at = shownText_.find(Question, at + 1)) {
      Type("\x1b[0n");
    }
    if (!leftAt_ && shownText_.find(LeaveScreen, before > 8 ? before - 8 : 0) != std::string::npos) {
      leftAt_ = Clock::now();
    }
  }
}
