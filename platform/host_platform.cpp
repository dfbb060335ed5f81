#include "platform/host_platform.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/clock.h"
#include "platform/emulated_vga.h"
#include "platform/headless_backend.h"

namespace {

std::atomic<bool> breakArrived{false};

extern "C" void OnBreakSignal(int) { breakArrived.store(true); }

void InstallBreakHandlers() {
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and the break is taken there
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

class HostPlatform final : public EmulatedVga {
 public:
  HostPlatform(std::unique_ptr<ScreenBackend> backend, std::unique_ptr<Clock> clock)
      : EmulatedVga(*backend, *clock), backend_(std::move(backend)), clock_(std::move(clock)) {}

  void WriteConsole(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;  // the console is gone; there is nowhere to report it
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  bool BreakPending() override { return breakArrived.load(); }
  void ClearBreak() override { breakArrived.store(false); }

 private:
  std::unique_ptr<ScreenBackend> backend_;
  std::unique_ptr<Clock> clock_;
};

}  // namespace

std::unique_ptr<Platform> MakeHostPlatform() {
  InstallBreakHandlers();
  return std::make_unique<HostPlatform>(std::make_unique<HeadlessBackend>(), std::make_unique<MonotonicClock>());
}
