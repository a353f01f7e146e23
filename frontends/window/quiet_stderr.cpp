/*
 * Points stderr at /dev/null for the object's lifetime and keeps a duplicate, from which the
 * destructor restores it.
 */
#include "frontends/window/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace korvanta {

QuietStderr::QuietStderr() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace korvanta
