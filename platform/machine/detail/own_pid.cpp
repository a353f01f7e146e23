#include "platform/machine/detail/own_pid.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace korvanta::detail {
namespace {

// 0 until asked; a fork sets it back to 0 in the child, which is another
// process. (An exec starts the image over anyway.)
std::atomic<int32_t> cached_pid{0};

void forget_pid_in_child() { cached_pid.store(0, std::memory_order_relaxed); }

}  // namespace

int32_t own_pid() {
  int32_t pid = cached_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool registered = pthread_atfork(nullptr, nullptr, forget_pid_in_child) == 0;
  pid = static_cast<int32_t>(getpid());
  // Without the fork handler the id cannot be trusted after a fork: ask
  // every time then.
  if (registered) cached_pid.store(pid, std::memory_order_relaxed);
  return pid;
}

}  // namespace korvanta::detail
