/*
 * Forks, runs a tool in the child and collects what it printed and how it ended. The parent goes
 * round a loop with short sleeps: it empties the output pipe, asks without waiting whether the
 * child has ended, and sends the breaks that are due. Emptying has to happen inside the loop,
 * since a child that filled the pipe would block and never end.
 */
#include "tests/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void RunAsChild(const ChildTool& tool, const ChildSetup& setup, int inputFd, int outputFd) {
  // A fork passes on the parent's signal handling, so whatever the test program ignores is undone
  // here.
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT}) ::signal(signal, SIG_DFL);
  if (setup.FileSizeLimit != RLIM_INFINITY) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = setup.FileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (inputFd < 0) inputFd = ::open(setup.Input.c_str(), O_RDONLY);
  ::dup2(inputFd, STDIN_FILENO);
  ::dup2(outputFd, STDOUT_FILENO);
  const auto platform = MakeHostPlatform(ScreenChoice::None);
  // Leaves without running exit handlers or flushing buffers copied from the test program; the
  // platform is not destroyed either.
  _exit(tool(*platform));
}

void Drain(int fd, std::string& into) {
  pollfd ready{fd, POLLIN, 0};
  // The zero timeout takes only what is there now. Once the writing end is closed, read gives 0
  // and the loop ends.
  while (::poll(&ready, 1, 0) > 0) {
    char bytes[4096];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got <= 0) return;
    into.append(bytes, static_cast<std::size_t>(got));
  }
}

double SecondsOf(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

}  // namespace

ChildEnd RunInChild(const ChildTool& tool, const ChildSetup& setup) {
  ChildEnd end;
  int output[2];
  int input[2] = {-1, -1};
  if (::pipe(output) != 0) return end;
  if (setup.KeepInputOpen && ::pipe(input) != 0) return end;
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(output[0]);
    if (input[1] >= 0) ::close(input[1]);
    RunAsChild(tool, setup, input[0], output[1]);
  }
  ::close(output[1]);
  if (input[0] >= 0) ::close(input[0]);
  if (setup.CloseOutput) ::close(output[0]);

  std::size_t breaksSent = 0;   // of setup.Breaks
  bool breakAskedSent = false;  // the one setup.BreakWhen asks for
  Clock::time_point lastBreak = start;
  int status = 0;
  rusage usage{};
  for (;;) {
    if (!setup.CloseOutput) Drain(output[0], end.Output);
    if (::wait4(child, &status, WNOHANG, &usage) == child) break;
    const Clock::time_point now = Clock::now();
    // One pass sends at most one SIGINT: a scheduled break and an asked one that fall together
    // share it, while two overdue scheduled ones take two passes.
    const bool breakDue = breaksSent < setup.Breaks.size() && now - start >= setup.Breaks[breaksSent];
    const bool breakAsked = !breakAskedSent && setup.BreakWhen && setup.BreakWhen();
    if (breakDue || breakAsked) {
      ::kill(child, SIGINT);
      lastBreak = now;
      if (breakDue) ++breaksSent;
      if (breakAsked) breakAskedSent = true;
    }
    if (now - start > std::chrono::seconds(20)) {
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      break;
    }
    ::usleep(500);
  }
  const Clock::time_point finish = Clock::now();
  if (!setup.CloseOutput) {
    Drain(output[0], end.Output);
    ::close(output[0]);
  }
  if (input[1] >= 0) ::close(input[1]);
  // A child that exited leaves Signal at 0; one ended by a signal leaves ExitCode at -1.
  if (WIFEXITED(status)) end.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
  end.WallSeconds = std::chrono::duration<double>(finish - start).count();
  if (breaksSent > 0 || breakAskedSent) {
    end.SecondsAfterLastBreak = std::chrono::duration<double>(finish - lastBreak).count();
  }
  end.CpuSeconds = SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime);
  return end;
}
