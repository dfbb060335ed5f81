#include "platform/host_platform.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/break_flag.h"
#include "platform/chosen_backend.h"
#include "platform/clock.h"
#include "platform/emulated_vga.h"
#include "platform/terminal_guard.h"

namespace {

void WriteUnchecked(std::string_view bytes) {
  const ssize_t ignored = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
  (void)ignored;
}

// The first break is left for the program to take at its next console write,
// retrace or interrupted file call, so that it ends through the exit report.
// A second one while the first still waits means the program is not getting
// there: the terminal is put back, the break's report written and the process
// ends at once, with async-signal-safe calls only.
extern "C" void OnBreakSignal(int) {
  if (RaiseBreakFlag()) {
    RestoreTerminalNow();
    WriteUnchecked(BreakReportText);
    _exit(255);
  }
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and the break is taken there
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  // A write past the file-size limit fails with EFBIG (a full disk to the
  // tools) and a write to a closed console with EPIPE, instead of killing
  // the process halfway through its files.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : {SIGXFSZ, SIGPIPE}) sigaction(signal, &ignore, nullptr);
}

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the console is gone: the job goes on without it
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

struct OwnedParts {
  explicit OwnedParts(const ScreenSettings& settings) : backend(settings) {}
  ChosenBackend backend;
  MonotonicClock clock;
};

class HostPlatform final : private OwnedParts, public EmulatedVga {
 public:
  explicit HostPlatform(const ScreenSettings& settings) : OwnedParts(settings), EmulatedVga(backend, clock) {}

  // While the terminal shows the picture, console text would land on it and
  // vanish with the alternate screen; it is held and written in text mode.
  void WriteConsole(std::string_view bytes) override {
    if (backend.CoversConsole()) {
      heldText_.append(bytes);
      return;
    }
    WriteAll(bytes);
  }
  bool BreakPending() override { return BreakArrived(); }
  void ClearBreak() override { ClearBreakFlag(); }

  void SetVideoMode(std::uint8_t mode) override {
    EmulatedVga::SetVideoMode(mode);
    if (!backend.CoversConsole() && !heldText_.empty()) {
      WriteAll(heldText_);
      heldText_.clear();
    }
  }

 private:
  std::string heldText_;
};

}  // namespace

std::unique_ptr<Platform> MakeHostPlatform(const ScreenSettings& settings) {
  InstallSignalHandlers();
  return std::make_unique<HostPlatform>(settings);
}

std::unique_ptr<Platform> MakeHostPlatform() { return MakeHostPlatform(ScreenSettingsFromEnvironment()); }
