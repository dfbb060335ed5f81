#include "platform/terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace {

// One per program: the process has one terminal, and the signal handlers that
// put it back can reach only globals. Plain globals written before `armed` is
// set, read only while it is set.
volatile sig_atomic_t armed = 0;
int guardedInput = -1;
int guardedOutput = -1;
bool haveSettings = false;
termios savedSettings{};
termios rawSettings{};
volatile sig_atomic_t resumed = 0;
char farewell[64];
std::size_t farewellLength = 0;

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction previousActions[sizeof(FatalSignals) / sizeof(FatalSignals[0])];
struct sigaction previousStopAction;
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

void WriteSequence(const char* bytes, std::size_t length) {
  ssize_t ignored = write(guardedOutput, bytes, length);
  (void)ignored;
}

void WriteLeaving() {
  WriteSequence(farewell, farewellLength);
  WriteSequence(LeaveScreenSequence, sizeof LeaveScreenSequence - 1);
}

// Ctrl-Z: the terminal is given back, the program stops as it would have,
// and when it continues the terminal is taken again and the picture redrawn.
extern "C" void OnStopSignal(int) {
  const int savedErrno = errno;
  if (armed) {
    if (haveSettings) tcsetattr(guardedInput, TCSANOW, &savedSettings);
    WriteLeaving();
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);  // stops here; a program without job control goes on at once
  sigaction(SIGTSTP, &ours, nullptr);
  if (armed) {
    if (haveSettings) tcsetattr(guardedInput, TCSANOW, &rawSettings);
    WriteSequence(EnterScreenSequence, sizeof EnterScreenSequence - 1);
    resumed = 1;
  }
  errno = savedErrno;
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
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, &previousStopAction);
  fatalHandlersInstalled = true;
}

void RemoveFatalHandlers() {
  if (!fatalHandlersInstalled) return;
  for (std::size_t i = 0; i < std::size(FatalSignals); ++i) sigaction(FatalSignals[i], &previousActions[i], nullptr);
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  fatalHandlersInstalled = false;
}

}  // namespace

void ArmTerminalGuard(int inputFd, const termios* saved, const termios* raw, int outputFd) {
  InstallLastResorts();
  guardedInput = inputFd;
  guardedOutput = outputFd;
  haveSettings = saved != nullptr && raw != nullptr;
  if (haveSettings) {
    savedSettings = *saved;
    rawSettings = *raw;
  }
  resumed = 0;
  farewellLength = 0;
  InstallFatalHandlers();
  armed = 1;
}

void SetGuardFarewell(std::string_view bytes) {
  const sig_atomic_t wasArmed = armed;
  armed = 0;  // never written half changed from a signal handler
  farewellLength = std::min(bytes.size(), sizeof farewell - 1);
  std::copy_n(bytes.data(), farewellLength, farewell);
  armed = wasArmed;
}

void DisarmTerminalGuard() {
  armed = 0;
  RemoveFatalHandlers();
}

void RestoreTerminalNow() {
  if (!armed) return;
  armed = 0;
  if (haveSettings) tcsetattr(guardedInput, TCSANOW, &savedSettings);
  WriteLeaving();
}

bool TakeResumedFromStop() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}
