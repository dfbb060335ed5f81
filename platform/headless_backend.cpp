#include "platform/headless_backend.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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

KeyPress HeadlessBackend::ReadKey() {
  if (!KeyAvailable()) return {};
  char byte = 0;
  ssize_t got = 0;
  do {
    got = ::read(STDIN_FILENO, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? TextKey(byte) : KeyPress{Key::End};
}
