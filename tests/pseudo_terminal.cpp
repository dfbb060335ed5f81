/*
 * Runs a function in a forked child whose standard streams lead to a new pseudo-terminal, a pipe
 * or /dev/null, while the parent plays the person at the terminal. The parent alternates between
 * collecting output and checking whether the child has ended, types the keys once the alternate
 * screen appears, and kills the child at the deadline. It holds its own slave descriptor open
 * throughout, so that after the child's end it can still compare the terminal settings and look
 * for unread input.
 */
#include "tests/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// login_tty points all three standard streams at the terminal, so the redirections must follow it.
// NeitherTerminal takes both of them and leaves only standard error on the terminal; NoTerminal
// starts a session without a controlling terminal instead.
void WireChild(int slave, int pipeOutput, Wiring wiring) {
  if (wiring == Wiring::NoTerminal) {
    ::setsid();
    ::close(slave);
    ::dup2(pipeOutput, STDERR_FILENO);
  } else {
    ::login_tty(slave);
  }
  if (wiring != Wiring::Terminal && wiring != Wiring::InputEnded) ::dup2(pipeOutput, STDOUT_FILENO);
  if (wiring != Wiring::Terminal && wiring != Wiring::OutputPiped) {
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
  }
  ::close(pipeOutput);
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

std::optional<std::string> PseudoTerminalMissing() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    return std::string("no pseudo-terminal opens here: ") + std::strerror(errno) + " (is /dev/pts mounted?)";
  }
  ::close(master);
  ::close(slave);
  return std::nullopt;
}

TerminalRun RunOnPseudoTerminal(const std::function<void()>& child, Wiring wiring, const Typing& typing) {
  TerminalRun run;
  int master = -1, slave = -1;
  winsize size{40, 100, 0, 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << PseudoTerminalMissing().value_or("no pseudo-terminal opened");
    return run;
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  termios before{};
  ::tcgetattr(slave, &before);
  // Empties the stdio buffers before the fork, or the child's copy of pending text could be
  // written a second time.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::close(pipeEnds[0]);
    WireChild(slave, pipeEnds[1], wiring);
    child();
    // Reached only if child returns: _exit keeps the forked copy from running on into the parent's
    // code.
    _exit(127);
  }
  ::close(pipeEnds[1]);

  // Reads what arrives until `timeoutMs` pass without any; the pipe drops
  // out once its last writer is gone.
  int pipeInput = pipeEnds[0];
  auto drain = [&](int timeoutMs) {
    for (;;) {
      pollfd ready[2] = {{master, POLLIN, 0}, {pipeInput, POLLIN, 0}};
      if (::poll(ready, 2, timeoutMs) <= 0) return;
      char bytes[4096];
      if (ready[0].revents != 0) {
        const ssize_t got = ::read(master, bytes, sizeof bytes);
        if (got <= 0) return;
        run.Output.append(bytes, static_cast<std::size_t>(got));
      }
      if (ready[1].revents != 0) {
        const ssize_t got = ::read(pipeInput, bytes, sizeof bytes);
        if (got > 0) run.PipedOutput.append(bytes, static_cast<std::size_t>(got));
        // A pipe without writers keeps reporting a hang-up, so polling it further would return at
        // once every time and the timeout would never pass.
        if (got <= 0) pipeInput = -1;  // poll ignores it from now on
      }
    }
  };
  const auto deadline = start + typing.Deadline;
  bool typedYet = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    drain(20);
    if (!typedYet && run.Output.find(EnterScreen) != std::string::npos) {
      std::this_thread::sleep_for(typing.FirstKeyAfter);
      for (char key : typing.Keys) {
        ::write(master, &key, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      typedYet = true;
    }
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);  // the child leads its own session: its children go too
      ::wait4(pid, &status, 0, &usage);
      break;
    }
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  // Output written between the last drain and the child's end is still waiting to be read.
  drain(50);
  ::close(pipeEnds[0]);
  // A child killed by a signal has no exit code, so -1 stays.
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  termios after{};
  ::tcgetattr(slave, &after);
  run.SettingsRestored = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                         before.c_lflag == after.c_lflag && before.c_cflag == after.c_cflag &&
                         std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
  pollfd leftOver{slave, POLLIN, 0};
  run.InputLeftOver = ::poll(&leftOver, 1, 0) > 0;
  ::close(slave);
  ::close(master);
  return run;
}
