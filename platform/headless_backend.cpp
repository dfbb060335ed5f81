#include "platform/headless_backend.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

bool HeadlessBackend::KeyAvailable() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // Readable covers both a waiting byte and the end of the input.
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void HeadlessBackend::FlushKeyboard() {
  // A terminal's typed line is dropped so it never reaches the shell; a
  // pipe's bytes are left for whoever reads next.
  if (::isatty(STDIN_FILENO)) ::tcflush(STDIN_FILENO, TCIFLUSH);
}
