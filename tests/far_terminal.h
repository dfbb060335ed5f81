#pragma once
// A terminal at the far end of a slow link, on a pseudo-terminal: what the
// program writes is taken off the pseudo-terminal at once (as sshd does) and
// shown at the link's rate, so the program's own terminal never looks full.
// Where it answers, a status question is answered once the link has carried it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class FarTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  // `bytesEvery10Ms` are shown every 10 ms.
  FarTerminal(std::size_t bytesEvery10Ms, bool answers, unsigned short columns = 80, unsigned short rows = 24);
  ~FarTerminal();
  FarTerminal(const FarTerminal&) = delete;
  FarTerminal& operator=(const FarTerminal&) = delete;

  bool Ok() const { return ok_; }
  int Slave() const { return slave_; }
  // The program's end of the terminal is closed here, once a child has it.
  void CloseSlave();
  void Start();
  void Type(std::string_view bytes);

  // What was shown so far, and when the first time the normal screen came back.
  std::uint64_t Shown() const { return shown_; }
  std::string ShownText();
  std::optional<Clock::time_point> ScreenLeftAt();
  // Bytes that came off the pseudo-terminal and wait on the link.
  std::size_t OnTheLink();

 private:
  void Serve();

  std::size_t rate_;
  bool answers_;
  int master_ = -1, slave_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> shown_{0};
  std::thread server_;
  std::mutex mutex_;
  std::string link_;  // taken off, not yet shown
  std::string shownText_;
  std::optional<Clock::time_point> leftAt_;
};
