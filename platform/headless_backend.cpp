#include "platform/headless_backend.h"

#include <poll.h>
#include <unistd.h>

bool HeadlessBackend::KeyAvailable() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // Readable covers both a waiting byte and the end of the input.
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void HeadlessBackend::FlushKeyboard() {
  // A pipe's bytes are left for whoever reads next; nothing is discarded here.
}
