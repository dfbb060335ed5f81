// Runs a program on a new pseudo-terminal of a given size for a while, reads
// everything it draws there, then ends it with SIGTERM. Prints the CPU
// seconds the program used, the seconds it ran and the bytes it wrote.
// The terminal answers no question.
//   pty_run COLUMNS ROWS CELL_WIDTH CELL_HEIGHT SECONDS program [arguments...]

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: pty_run COLUMNS ROWS CELL_WIDTH CELL_HEIGHT SECONDS program [arguments...]\n");
    return 2;
  }
  const auto columns = static_cast<unsigned short>(std::atoi(argv[1]));
  const auto rows = static_cast<unsigned short>(std::atoi(argv[2]));
  const auto cellWidth = static_cast<unsigned short>(std::atoi(argv[3]));
  const auto cellHeight = static_cast<unsigned short>(std::atoi(argv[4]));
  const double seconds = std::atof(argv[5]);
  winsize size{rows, columns, static_cast<unsigned short>(columns * cellWidth),
               static_cast<unsigned short>(rows * cellHeight)};
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return 2;
  if (child == 0) {
    ::execvp(argv[6], argv + 6);
    _exit(127);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  unsigned long long bytes = 0;
  bool stopped = false;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 10) > 0) {
      static char buffer[1 << 16];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // the program ended and closed the terminal
      bytes += static_cast<unsigned long long>(got);
    }
    if (!stopped && std::chrono::steady_clock::now() >= end) {
      ::kill(child, SIGTERM);
      stopped = true;
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%.3f %.3f %llu\n", cpu, ran, bytes);
  return 0;
}
