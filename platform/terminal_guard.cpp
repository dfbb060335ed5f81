#include "platform/terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iterator>

namespace {

// Plain globals written before `armed` is set, read only while it is set.
volatile sig_atomic_t armed = 0;
int guardedInput = -1;
int guardedOutput = -1;
bool haveSettings = false;
termios savedSettings{};

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[sizeof(FatalSignals) / sizeof(FatalSignals[0])];
bool fatalHandlersInstalled = false;

std::terminate_handler previousTerminate = nullptr;

// A crash restores the terminal, then goes on as it would have without us
// (the previous handler, for example the sanitizer's, or the default).
extern "C" void OnFatalSignal(int signal) {
  RestoreTerminalNow();
  for (std::size_t i = 0; i < std::size(FatalSignals); ++i) {
    if (FatalSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
  }
  raise(signal);
}

void OnTerminate() {
  RestoreTerminalNow();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void InstallLastResorts() {
  static bool once = false;
  if (once) return;
  once = true;
  std::atexit(RestoreTerminalNow);
  previousTerminate = std::set_terminate(OnTerminate);
}

void InstallFatalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  for (std::size_t i = 0; i < std::size(FatalSignals); ++i) sigaction(FatalSignals[i], &action, &previousActions[i]);
  fatalHandlersInstalled = true;
}

void RemoveFatalHandlers() {
  if (!fatalHandlersInstalled) return;
  for (std::size_t i = 0; i < std::size(FatalSignals); ++i) sigaction(FatalSignals[i], &previousActions[i], nullptr);
  fatalHandlersInstalled = false;
}

}  // namespace

void ArmTerminalGuard(int inputFd, const termios* saved, int outputFd) {
  InstallLastResorts();
  guardedInput = inputFd;
  guardedOutput = outputFd;
  haveSettings = saved != nullptr;
  if (saved != nullptr) savedSettings = *saved;
  InstallFatalHandlers();
  armed = 1;
}

void DisarmTerminalGuard() {
  armed = 0;
  RemoveFatalHandlers();
}

void RestoreTerminalNow() {
  if (!armed) return;
  armed = 0;
  if (haveSettings) tcsetattr(guardedInput, TCSANOW, &savedSettings);
  ssize_t ignored = write(guardedOutput, LeaveScreenSequence, sizeof LeaveScreenSequence - 1);
  (void)ignored;
}
