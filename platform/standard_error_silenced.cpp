/*
 * Points the standard error descriptor at /dev/null, then restores it from a duplicate.
 */
#include "platform/standard_error_silenced.h"

#include <fcntl.h>
#include <unistd.h>

StandardErrorSilenced::StandardErrorSilenced() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without the duplicate, the redirection could not be undone.
  if (saved_ >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
  if (nowhere >= 0) ::close(nowhere);
}

StandardErrorSilenced::~StandardErrorSilenced() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}
